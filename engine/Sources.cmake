set(HOLLVANE_ENGINE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConvolverBank.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilterChain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Biquad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IrFolders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Processor.cpp)
