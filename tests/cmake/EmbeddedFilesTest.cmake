# Checks that the embedded resources (the factory IRs and the fonts, as the
# project declares them) are generated and compiled once, and again only when
# an embedded file changes: a build after configuring anew with nothing
# changed must do nothing. Builds a small project of its own in WORK.
#
#   cmake -DSOURCE=<repository> -DWORK=<folder> -P EmbeddedFilesTest.cmake

# Sets count to how many lines of the text held in text_var contain part.
function(count_lines text_var part)
    string(REPLACE ";" "," text "${${text_var}}")
    string(REPLACE "\n" ";" lines "${text}")
    set(found 0)
    foreach(line IN LISTS lines)
        string(FIND "${line}" "${part}" at)
        if(NOT at EQUAL -1)
            math(EXPR found "${found} + 1")
        endif()
    endforeach()
    set(count ${found} PARENT_SCOPE)
endfunction()

set(project "${WORK}/project")
set(build "${WORK}/build")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${project}")

file(WRITE "${project}/empty.cpp" "")
file(WRITE "${project}/scratch.txt" "first")
file(WRITE "${project}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.22)
project(EmbeddedFilesCheck LANGUAGES C CXX)
find_package(JUCE CONFIG REQUIRED)
find_program(ccache_program ccache)
if(ccache_program)
    set(CMAKE_CXX_COMPILER_LAUNCHER \"\${ccache_program}\")
endif()
include(\"${SOURCE}/cmake/EmbeddedFiles.cmake\")
add_library(Hollvane STATIC empty.cpp)
include(\"${SOURCE}/resources/FactoryIRs.cmake\")
include(\"${SOURCE}/resources/Fonts.cmake\")
hollvane_add_embedded_files(Scratch NAMESPACE ScratchData HEADER_NAME ScratchData.h
    SOURCES \"\${CMAKE_CURRENT_SOURCE_DIR}/scratch.txt\")
target_link_libraries(Hollvane PUBLIC Scratch)
")

function(configure)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${build}" -DCMAKE_BUILD_TYPE=Debug
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring the check project failed:\n${output}")
    endif()
endfunction()

# Sets built to the output of a build of everything.
function(build_all)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" -j 2
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "building the check project failed:\n${output}")
    endif()
    set(built "${output}" PARENT_SCOPE)
endfunction()

# Sets generated to the embedded headers the output held in text_var shows
# generated, one entry per generation; only the lines that announce a
# generation name the header.
function(generated_headers text_var)
    set(headers "")
    foreach(header FactoryIRData.h HollvaneFontData.h ScratchData.h)
        count_lines(${text_var} "${header}")
        while(count GREATER 0)
            list(APPEND headers "${header}")
            math(EXPR count "${count} - 1")
        endwhile()
    endforeach()
    set(generated "${headers}" PARENT_SCOPE)
endfunction()

# Marks the check failed unless the last build generated exactly the expected headers.
function(expect_generated expected description)
    generated_headers(built)
    if(NOT "${generated}" STREQUAL "${expected}")
        message(SEND_ERROR "FAILED: ${description}: generated [${generated}], expected [${expected}]; the build said:\n${built}")
        set(failures_here 1 PARENT_SCOPE)
    endif()
endfunction()

set(all "FactoryIRData.h;HollvaneFontData.h;ScratchData.h")

configure()
build_all()
set(failures_here 0)
expect_generated("${all}" "the first build generates each embedded resource once")

# The scripts configure before every build.
configure()
build_all()
expect_generated("" "configuring anew with nothing changed generates nothing")
count_lines(built "Building")
if(count GREATER 0)
    message(SEND_ERROR "FAILED: configuring anew with nothing changed compiles nothing; the build said:\n${built}")
    set(failures_here 1)
endif()

# A changed file is embedded anew, and only its own resource is.
file(WRITE "${project}/scratch.txt" "second")
build_all()
expect_generated("ScratchData.h" "a changed file regenerates its own resource only")

# A file saved again with the same content may regenerate once, never at
# every build after it.
file(TOUCH "${project}/scratch.txt")
build_all()
build_all()
expect_generated("" "a file saved with the same content settles after one build")

if(failures_here)
    message(FATAL_ERROR "embedded files: checks failed")
endif()
message(STATUS "embedded files: all checks passed")
