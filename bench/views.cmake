# The monitor and the views run in the panel benchmark, under its main().
target_sources(bench_panel PRIVATE views_bench.cpp)
