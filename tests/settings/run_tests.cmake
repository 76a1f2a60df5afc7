# Initial conditions, discretization, IO update and port schedule dialogs.
zelk_add_qtest(test_initial_cond_form test_initial_cond_form.cpp LIBS zelk_settings)
zelk_add_qtest(test_set_dmethod_form test_set_dmethod_form.cpp LIBS zelk_settings)
zelk_add_qtest(test_io_update_form test_io_update_form.cpp LIBS zelk_settings)
zelk_add_qtest(test_method_forms test_method_forms.cpp LIBS zelk_settings)
zelk_add_qtest(test_schedule_port_form test_schedule_port_form.cpp LIBS zelk_settings)

# The main window's run-setting buttons, through the real dialogs.
zelk_add_qtest(test_settings_wiring test_settings_wiring.cpp LIBS zelk_main)
add_dependencies(test_settings_wiring Plexa)
