# Checks the configure-time splice of the editor-view diagnostics into JUCE's
# VST3 wrapper (cmake/Vst3ViewHook.cmake): the stock wrapper gets exactly the
# two calls, and copies altered so that an opening is missing or doubled stop
# the splice loudly without writing anything.
#
#   cmake -DHOOK=<cmake/Vst3ViewHook.cmake> -DWRAPPER=<juce_VST3_Wrapper.cpp> -DWORK=<folder> -P Vst3ViewHookTest.cmake
#
# With -DSPLICE_SOURCE and -DSPLICE_DESTINATION it only runs the splice, so
# that a failing splice can be watched from a process of its own.

include("${HOOK}")

if(DEFINED SPLICE_SOURCE)
    hollvane_splice_vst3_view_diagnostics("${SPLICE_SOURCE}" "${SPLICE_DESTINATION}")
    return()
endif()

set(failures 0)

# Counts a failure unless ok_var holds a true value. Conditions are worked
# out with if() on quoted variables first: the wrapper's text is full of
# semicolons, which a macro's argument list would split.
macro(expect ok_var description)
    if(NOT ${ok_var})
        message(SEND_ERROR "FAILED: ${description}")
        math(EXPR failures "${failures} + 1")
    endif()
endmacro()

# Sets ok to whether the text held in text_var contains part.
function(contains text_var part)
    string(FIND "${${text_var}}" "${part}" at)
    if(at EQUAL -1)
        set(ok FALSE PARENT_SCOPE)
    else()
        set(ok TRUE PARENT_SCOPE)
    endif()
endfunction()

# Runs the splice on the text held in text_var in a child process; sets
# result, output and spliced (the written text, or "<none>").
function(splice_text name text_var)
    set(source "${WORK}/${name}.cpp")
    set(destination "${WORK}/${name}.spliced.cpp")
    file(WRITE "${source}" "${${text_var}}")
    file(REMOVE "${destination}")

    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DHOOK=${HOOK} -DSPLICE_SOURCE=${source} -DSPLICE_DESTINATION=${destination}
                -P "${CMAKE_CURRENT_LIST_FILE}"
        RESULT_VARIABLE code
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)

    set(result "${code}" PARENT_SCOPE)
    set(output "${out}${err}" PARENT_SCOPE)

    if(EXISTS "${destination}")
        file(READ "${destination}" written)
        set(spliced "${written}" PARENT_SCOPE)
    else()
        set(spliced "<none>" PARENT_SCOPE)
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# As the splice reads it: CMake drops the CRs of the wrapper's CR LF lines.
file(READ "${WRAPPER}" stock)
string(REPLACE "\r\n" "\n" stock "${stock}")

set(attached_opening "        tresult PLUGIN_API attached (void* parent, FIDString type) override\n        {\n")
set(removed_opening "        tresult PLUGIN_API removed() override\n        {\n")
set(attached_call "            hollvane::appendViewDiagnostic (hollvane::attachedViewMessage (parent)); // Hollvane\n")
set(removed_call "            hollvane::appendViewDiagnostic (hollvane::removedViewMessage (component != nullptr)); // Hollvane\n")

#------------------------------------------------------------------------------
# The stock wrapper: each call right after its opening, nothing else changed.
splice_text(stock stock)
set(ok FALSE)
if(result EQUAL 0)
    set(ok TRUE)
endif()
expect(ok "the stock wrapper splices: ${output}")

contains(spliced "${attached_opening}${attached_call}")
expect(ok "attached() starts with the attached line")
contains(spliced "${removed_opening}${removed_call}")
expect(ok "removed() starts with the removed line")

string(REPLACE "${attached_call}" "" unspliced "${spliced}")
string(REPLACE "${removed_call}" "" unspliced "${unspliced}")
set(ok FALSE)
if("${unspliced}" STREQUAL "${stock}")
    set(ok TRUE)
endif()
expect(ok "apart from the two lines the copy is JUCE's wrapper")

#------------------------------------------------------------------------------
# Altered wrappers: the splice stops, names the operation and the count, and
# writes nothing.
string(REPLACE "attached (void* parent," "attached (void* window," no_attached "${stock}")
string(REPLACE "${attached_opening}" "${attached_opening}${attached_opening}" two_attached "${stock}")
string(REPLACE "removed() override\n        {" "removed() override {\n" no_removed "${stock}")
string(REPLACE "${removed_opening}" "${removed_opening}${removed_opening}" two_removed "${stock}")

foreach(case IN ITEMS "no_attached|attached|0" "two_attached|attached|2" "no_removed|removed|0" "two_removed|removed|2")
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 operation)
    list(GET fields 2 count)

    set(ok TRUE)
    if("${${name}}" STREQUAL "${stock}")
        set(ok FALSE)
    endif()
    expect(ok "${name}: the test's alteration took")

    splice_text(${name} ${name})

    # CMake wraps its error messages, so any run of blanks may be a line break.
    set(ok FALSE)
    string(REGEX REPLACE "[ \n]+" " " flat_output "${output}")
    if(NOT result EQUAL 0 AND "${flat_output}" MATCHES "has ${count} openings of the view's ${operation}\\(\\)")
        set(ok TRUE)
    endif()
    expect(ok "${name}: the splice fails naming ${count} openings of ${operation}(): ${output}")

    set(ok FALSE)
    if("${spliced}" STREQUAL "<none>")
        set(ok TRUE)
    endif()
    expect(ok "${name}: nothing is written")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} check(s) failed")
endif()

message(STATUS "All splice checks passed")
