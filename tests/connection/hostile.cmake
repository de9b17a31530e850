# Servers that stop answering or trickle, played by the stand-in: every wait of the service
# ends. With the watchdog and the socket cut that bound the waits the driver leaves open, and
# a batch stopped on request, acknowledged or cut.
add_gtest(dbservice_hostile_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_hostile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_watchdog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_stop_test.cpp
  LIBS connection standin_fixture testmain_core)
