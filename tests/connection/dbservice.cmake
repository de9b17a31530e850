# Tests of the database service (ODBC): the connection-string translation and diagnostics
# need no server; the integration tests start the stand-in server on a free port.
add_gtest(dbservice_unit_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_connectionstring_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_diagnostics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_runlimits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbservice_texts_test.cpp
  LIBS connection testmain_core)

add_gtest(dbservice_noserver_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_noserver_test.cpp
  LIBS connection testmain_core)

add_gtest(dbservice_integration_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_integration_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dbtable_integration_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dbservicefixture.h
  LIBS connection standin_fixture Qt6::Test testmain_core)

# What reaches the server and what comes back through the real driver: the batch whole, the
# server's lines and every message of a batch.
add_gtest(dbservice_wire_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_wire_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dbservicefixture.h
  LIBS connection standin_fixture Qt6::Test testmain_core)

add_gtest(dbservice_servers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_servers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dbservicefixture.h
  LIBS connection standin_fixture Qt6::Test testmain_core
  RESOURCE_LOCK udp1434) # one of its tests answers as the SQL Server Browser

add_gtest(dbtable_longvalue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbtable_longvalue_test.cpp
  LIBS connection standin_fixture testmain_core)

# A batch run all or nothing: the driver's transaction, @@TRANCOUNT after it, commit and
# rollback, a stop; what stays read back from the stand-in's file.
add_gtest(dbservice_transaction_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_transaction_test.cpp
  LIBS connection standin_fixture testmain_core)
