set(HOLLVANE_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HollvaneLookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogSeam.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImpulseBrowsing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IRSlotComponent.cpp)
