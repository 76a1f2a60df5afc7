# State-space, transfer-function and ZPK dialogs and their shared pieces.
zelk_add_qtest(test_poly_pattern test_poly_pattern.cpp LIBS zelk_plant)
zelk_add_qtest(test_pole_list test_pole_list.cpp LIBS zelk_plant)
zelk_add_qtest(test_state_space_form test_state_space_form.cpp LIBS zelk_plant)
zelk_add_qtest(test_num_denom_form test_num_denom_form.cpp LIBS zelk_plant)
zelk_add_qtest(test_zpk_form test_zpk_form.cpp LIBS zelk_plant)
