# The 30 factory cabinet IRs, embedded as JUCE binary data. The files are made
# by tools/make_factory_irs.py and committed; this only compiles them in.
#
# The list order is the bank's order: the generated namedResourceList and
# originalFilenames follow it, and the presets index the bank by position.

set(HOLLVANE_FACTORY_IR_FILES
    "AQUA.wav" "AZURE .wav" "AZURE2 .wav" "AZURE3 .wav" "BLACK.WAV"
    "BLUE.wav" "BROWN.wav" "CORAL.wav" "CRIMSON.wav" "CYAN.wav"
    "GOLD.wav" "GREEN.wav" "GREY.wav" "LEAD.wav" "LEAD2.wav"
    "LEAD3.wav" "LEAD4.wav" "LEAD5.wav" "LIME.wav" "MAGENTA.wav"
    "MAROON.wav" "ORANGE.wav" "ORCHID.wav" "PINK.wav" "PURPLE.wav"
    "RED.wav" "SILVER.wav" "VIOLET.wav" "WHITE.wav" "YELLOW.wav")
list(TRANSFORM HOLLVANE_FACTORY_IR_FILES PREPEND "${CMAKE_CURRENT_LIST_DIR}/factory-irs/")

hollvane_add_embedded_files(HollvaneFactoryIRs
    NAMESPACE FactoryIRData
    HEADER_NAME FactoryIRData.h
    SOURCES ${HOLLVANE_FACTORY_IR_FILES})

# Two plug-ins built from this code in one host process must not resolve each
# other's resource symbols.
set_target_properties(HollvaneFactoryIRs PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

target_link_libraries(Hollvane PUBLIC HollvaneFactoryIRs)
