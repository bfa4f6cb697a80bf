set(HOLLVANE_HOST_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HostedPlugin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPluginTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedAudioTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedThreadTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CharacterisationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedEditorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopInput.cpp)
