# The simulated engine's store, conversions, ports, files and messages,
# tested through the C routines of the built library.
foreach(test conversions ports files messages)
    zelk_add_gtest(simengine_store_${test} test_${test}.cpp c_engine.h LIBS Plexa)
endforeach()
# The examples are loaded from the source tree.
target_compile_definitions(simengine_store_files PRIVATE ZELK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Pure parts the run relies on, linked directly.
zelk_add_gtest(simengine_store_device test_device_signals.cpp LIBS plexa_core)
