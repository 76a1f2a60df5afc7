# Initial conditions, discretization, IO update and port schedule dialogs.
zelk_add_qtest(test_initial_cond_form test_initial_cond_form.cpp LIBS zelk_settings)
