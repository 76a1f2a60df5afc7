# TF matrix, ZPK matrix and nonlinear plant dialogs.
zelk_add_qtest(test_nonlinear_form test_nonlinear_form.cpp LIBS zelk_plant)
zelk_add_qtest(test_zpk_matrix_form test_zpk_matrix_form.cpp LIBS zelk_plant)
zelk_add_qtest(test_num_denom_matrix test_num_denom_matrix.cpp LIBS zelk_plant)
zelk_add_qtest(test_plant_wiring test_plant_wiring.cpp LIBS zelk_main) # all six plant buttons
