set(HOLLVANE_UNIT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FilterChainTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RefineDesignTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParametersTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorShellTests.cpp)
