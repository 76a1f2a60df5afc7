# Run by cpack after it built the packages (CPACK_POST_BUILD_SCRIPTS): takes
# out of every .deb the postinst and postrm that CPack wrote only to call
# ldconfig, and builds the package again from the same tree. A script that
# does anything else stays, so a maintainer script of our own is never lost.

find_program(DPKG_DEB dpkg-deb REQUIRED)

# True when the script is CPack's: ldconfig within its shell boilerplate.
function(is_ldconfig_only script out)
    file(STRINGS ${script} lines)
    set(rest)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#!" OR line STREQUAL "set -e" OR line STREQUAL "ldconfig"
           OR line MATCHES "^if \\[ \"\\$1\" = \"[a-z]+\" \\]; then$" OR line STREQUAL "fi")
            continue()
        endif()
        list(APPEND rest "${line}")
    endforeach()
    if(rest)
        set(${out} FALSE PARENT_SCOPE)
    else()
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-free)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND ${DPKG_DEB} --raw-extract ${deb} ${tree}
                    RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Cannot unpack ${deb}: ${error}")
    endif()
    set(dropped)
    foreach(name postinst postrm)
        set(script ${tree}/DEBIAN/${name})
        if(EXISTS ${script})
            is_ldconfig_only(${script} only)
            if(only)
                file(REMOVE ${script})
                list(APPEND dropped ${name})
            endif()
        endif()
    endforeach()
    if(dropped)
        execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${tree} ${deb}
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "Cannot build ${deb} again without its ldconfig scripts: ${error}")
        endif()
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
