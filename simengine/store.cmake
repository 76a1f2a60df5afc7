# Store, conversions, device, ports, files, messages; the C exports.
target_sources(plexa_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/names.h ${CMAKE_CURRENT_LIST_DIR}/names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device.h ${CMAKE_CURRENT_LIST_DIR}/device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages.h ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plant_model.h ${CMAKE_CURRENT_LIST_DIR}/plant_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pseudo_ports.h ${CMAKE_CURRENT_LIST_DIR}/pseudo_ports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_file.h ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plant_file.h ${CMAKE_CURRENT_LIST_DIR}/plant_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/port_file.h ${CMAKE_CURRENT_LIST_DIR}/port_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine.h ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/api.h ${CMAKE_CURRENT_LIST_DIR}/api.cpp
)
target_sources(Plexa PRIVATE ${CMAKE_CURRENT_LIST_DIR}/exports.cpp)
