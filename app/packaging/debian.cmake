# What every Debian package built from this tree carries besides its files,
# and the clean-up of what CPack adds on its own. Included by the top-level
# CMakeLists.txt before include(CPack).

set(ZELK_MAINTAINER "The ZELK developers <developers@zelk.org>")
set(ZELK_DEBIAN_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(ZELK_DEBIAN_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/copyright.in)

# The packages are native: the changelog's newest entry is the version built.
file(STRINGS ${ZELK_DEBIAN_CHANGELOG} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\) ")
    message(FATAL_ERROR "${ZELK_DEBIAN_CHANGELOG}: first line is no changelog entry: ${newest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${ZELK_DEBIAN_CHANGELOG}: newest entry is ${CMAKE_MATCH_1}, "
                        "the project is ${PROJECT_VERSION}: add an entry for it")
endif()

# zelk_debian_docs(<package> [COMPONENT <component>])
# Installs share/doc/<package>/copyright and changelog.gz, which Debian asks
# of every binary package, into the install (of <component>, when given).
function(zelk_debian_docs package)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT" "")
    set(component)
    if(arg_COMPONENT)
        set(component COMPONENT ${arg_COMPONENT})
    endif()
    set(out ${CMAKE_BINARY_DIR}/debian/${package})
    configure_file(${ZELK_DEBIAN_COPYRIGHT} ${out}/copyright @ONLY)
    add_custom_command(OUTPUT ${out}/changelog.gz
        COMMAND gzip -9nc ${ZELK_DEBIAN_CHANGELOG} > ${out}/changelog.gz
        DEPENDS ${ZELK_DEBIAN_CHANGELOG}
        COMMENT "Compressing the changelog of ${package}")
    add_custom_target(zelk_debian_docs_${package} ALL DEPENDS ${out}/changelog.gz)
    install(FILES ${out}/copyright ${out}/changelog.gz DESTINATION share/doc/${package} ${component})
endfunction()

# CPack calls ldconfig from postinst and postrm for any library under lib/;
# the engine sits in the private lib/zelk/, where ldconfig finds nothing.
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/drop_ldconfig_scripts.cmake)
