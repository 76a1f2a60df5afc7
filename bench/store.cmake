# Conversions of the largest plants the store takes.
zelk_add_bench(bench_store_conversions ${CMAKE_CURRENT_LIST_DIR}/store_conversions.cpp LIBS plexa_core)
