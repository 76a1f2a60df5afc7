zelk_add_qtest(test_render test_render.cpp LIBS zelk_main)
zelk_add_qtest(test_views test_views.cpp LIBS zelk_main)
