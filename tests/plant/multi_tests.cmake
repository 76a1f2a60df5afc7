# TF matrix, ZPK matrix and nonlinear plant dialogs.
zelk_add_qtest(test_nonlinear_form test_nonlinear_form.cpp LIBS zelk_plant)
