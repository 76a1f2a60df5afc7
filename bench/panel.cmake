if(NOT ZELK_ENGINE_ONLY)
    zelk_add_bench(bench_panel bench_panel.cpp LIBS zelk_main zelk_test_support)
endif()
