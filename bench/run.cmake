# The run: stepping without the clock, wake-up lateness, a long logged run.
# Durations: ZELK_BENCH_RUN_SECONDS (lateness, default 1) and
# ZELK_BENCH_LONG_SECONDS (logged 20 kHz run, default 2).
zelk_add_bench(bench_run ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp LIBS plexa_core)
