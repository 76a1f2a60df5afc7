# The real-time run: discretization, stepping, ports, snapshots, IO log.
target_sources(plexa_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/discretize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/polynomial.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plant_stepper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/port_bank.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runner.cpp)
