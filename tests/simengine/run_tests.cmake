# The real-time run: pure parts, then the Runner with its threads.
zelk_add_gtest(run_discretize_test ${CMAKE_CURRENT_LIST_DIR}/run_discretize_test.cpp ${CMAKE_CURRENT_LIST_DIR}/run_fixtures.h LIBS plexa_core)
zelk_add_gtest(run_runner_test ${CMAKE_CURRENT_LIST_DIR}/run_runner_test.cpp ${CMAKE_CURRENT_LIST_DIR}/run_fixtures.h LIBS plexa_core)
