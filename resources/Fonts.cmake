# The editor's two typefaces, Inter Regular and Bold, embedded as JUCE binary
# data. They come from Debian's fonts-inter package at build time, so no font
# file is kept in the repository.

set(HOLLVANE_FONT_FOLDER "/usr/share/fonts/opentype/inter")
set(HOLLVANE_FONT_FILES
    "${HOLLVANE_FONT_FOLDER}/Inter-Regular.otf"
    "${HOLLVANE_FONT_FOLDER}/Inter-Bold.otf")

foreach(font IN LISTS HOLLVANE_FONT_FILES)
    if(NOT EXISTS "${font}")
        message(FATAL_ERROR "${font} is missing: install the fonts-inter package")
    endif()
endforeach()

hollvane_add_embedded_files(HollvaneFonts
    NAMESPACE HollvaneFontData
    HEADER_NAME HollvaneFontData.h
    SOURCES ${HOLLVANE_FONT_FILES})

# Two plug-ins built from this code in one host process must not resolve each
# other's resource symbols.
set_target_properties(HollvaneFonts PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

target_link_libraries(Hollvane PUBLIC HollvaneFonts)
