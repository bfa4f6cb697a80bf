# JUCE configuration shared by every target that compiles JUCE modules: the
# plug-in's shared code and the test host, which is a second JUCE compile
# (with VST3 hosting on).

pkg_check_modules(HOLLVANE_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
pkg_check_modules(HOLLVANE_FFTW REQUIRED IMPORTED_TARGET fftw3f)
find_library(HOLLVANE_FFTW_STATIC NAMES libfftw3f.a REQUIRED)

function(hollvane_configure_juce target)
    # PUBLIC so that whatever links the target sees JUCE headers configured
    # exactly as the compiled modules were.
    target_compile_definitions(${target} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        # Debian strips JUCE's bundled codecs; the system libraries stand in.
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        # JUCE's own FFT is scalar on Linux; FFTW backs dsp::FFT everywhere.
        JUCE_DSP_USE_STATIC_FFTW=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

    # GCC 12 misreads JUCE's ListenerList iterator bookkeeping as a dangling
    # pointer in optimised builds; the warning is noise in every JUCE module.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
        target_compile_options(${target} PUBLIC -Wno-dangling-pointer)
    endif()

    target_link_libraries(${target} PUBLIC PkgConfig::HOLLVANE_CODECS)
endfunction()

# FFTW for a target that runs JUCE's convolution on an audio thread: linked
# statically, with its internal allocator routed to the engine's FFT scratch
# (engine/FftScratch.cpp), and kept out of the module's exported symbols so
# that no other plug-in in the host shares its planner.
function(hollvane_link_fftw_with_scratch target)
    target_link_libraries(${target} PUBLIC "${HOLLVANE_FFTW_STATIC}" m)
    target_link_options(${target} INTERFACE
        "LINKER:--wrap=fftwf_malloc_plain"
        "LINKER:--wrap=fftwf_ifree"
        "LINKER:--wrap=fftwf_ifree0"
        "LINKER:--undefined=__wrap_fftwf_malloc_plain"
        "LINKER:--exclude-libs,libfftw3f.a")
endfunction()

# Plain shared FFTW, for a JUCE compile that hosts the plug-in in tests.
function(hollvane_link_fftw_shared target)
    target_link_libraries(${target} PUBLIC PkgConfig::HOLLVANE_FFTW)
endfunction()
