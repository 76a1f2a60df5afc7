# plexa_add_fmu(<target> VERSION 2|3 IDENTIFIER <modelIdentifier>
#               DESCRIPTION <modelDescription.xml> SOURCES <c files>...
#               [OUTPUT <file.fmu>])
# Builds an FMU from C sources: the shared library under the version's
# platform folder beside its description, zipped by CMake. <target> names
# the .fmu's custom target; <target>_binary the library.
function(plexa_add_fmu target)
    cmake_parse_arguments(ARG "" "VERSION;IDENTIFIER;DESCRIPTION;OUTPUT" "SOURCES" ${ARGN})
    if(ARG_VERSION STREQUAL "2")
        set(platform linux64)
    else()
        set(platform x86_64-linux)
    endif()
    if(NOT ARG_OUTPUT)
        set(ARG_OUTPUT ${CMAKE_BINARY_DIR}/fmus/${target}.fmu)
    endif()
    set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}_fmu)
    add_library(${target}_binary MODULE ${ARG_SOURCES})
    set_target_properties(${target}_binary PROPERTIES
        PREFIX "" OUTPUT_NAME ${ARG_IDENTIFIER}
        LIBRARY_OUTPUT_DIRECTORY ${stage}/binaries/${platform}
        C_VISIBILITY_PRESET hidden)
    target_compile_definitions(${target}_binary PRIVATE PLEXA_FMU_EXPORT=__attribute__\(\(visibility\(\"default\"\)\)\))
    target_include_directories(${target}_binary PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target}_binary PRIVATE m)
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E copy ${ARG_DESCRIPTION} ${stage}/modelDescription.xml
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fmus
        COMMAND ${CMAKE_COMMAND} -E tar cf ${ARG_OUTPUT} --format=zip modelDescription.xml binaries
        WORKING_DIRECTORY ${stage}
        DEPENDS ${target}_binary ${ARG_DESCRIPTION}
        COMMENT "Zipping ${target}.fmu"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
    set_property(TARGET ${target} PROPERTY FMU_FILE ${ARG_OUTPUT})
    set_property(TARGET ${target} PROPERTY FMU_STAGE ${stage})
endfunction()
