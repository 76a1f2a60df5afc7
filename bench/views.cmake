zelk_add_bench(bench_views views_bench.cpp LIBS zelk_main zelk_test_support)
