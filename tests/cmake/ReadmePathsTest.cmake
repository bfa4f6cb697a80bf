# Checks that every repository path the README names in backticks exists
# (a name ending in ".*" stands for the files of that stem), and that every
# script its command lines run is there and executable. Paths in the build
# folders and the user's home are made by running things, so they are left
# out.
#
#   cmake -DSOURCE=<repository> -P ReadmePathsTest.cmake

file(READ "${SOURCE}/README.md" readme)
string(REPLACE ";" "," readme "${readme}")

set(missing "")
set(checked 0)

string(REGEX MATCHALL "`[^`\n]+`" quoted "${readme}")
foreach(item IN LISTS quoted)
    string(REGEX REPLACE "^`|`$" "" path "${item}")
    if(NOT path MATCHES "^(engine|ui|resources|tests|bench|tools|scripts|cmake|\\.ci)/[^ ]*$")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(path MATCHES "\\.\\*$")
        file(GLOB stems "${SOURCE}/${path}")
        if(NOT stems)
            list(APPEND missing "${path}")
        endif()
    elseif(NOT EXISTS "${SOURCE}/${path}")
        list(APPEND missing "${path}")
    endif()
endforeach()

# Command lines: indented by four spaces. The scripts they name are run
# from the repository, or from a build folder two levels down.
string(REPLACE "\n" ";" lines "${readme}")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^    [^ -]")
        continue()
    endif()
    string(REGEX MATCHALL "(\\.\\./\\.\\./)?scripts/[A-Za-z0-9_.-]+" scripts "${line}")
    foreach(script IN LISTS scripts)
        math(EXPR checked "${checked} + 1")
        string(REGEX REPLACE "^(\\.\\./\\.\\./)" "" script "${script}")
        if(NOT EXISTS "${SOURCE}/${script}" OR IS_DIRECTORY "${SOURCE}/${script}")
            list(APPEND missing "${script} (run in: ${line})")
        else()
            execute_process(COMMAND test -x "${SOURCE}/${script}" RESULT_VARIABLE not_executable)
            if(not_executable)
                list(APPEND missing "${script} is not executable")
            endif()
        endif()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "FAILED: found no path in the README to check")
endif()

if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "FAILED: the README names what is not there:\n  ${text}")
endif()

message(STATUS "README: all ${checked} paths and scripts it names are there")
