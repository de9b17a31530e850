# The set-up file, the password scrambling, the fallback login and the login probing.
add_gtest(setupfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setupfile_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/passwordscramble_test.cpp
  LIBS connection testmain_core)
# The test runs the built set-up file writer as the demo does.
add_dependencies(setupfile_test write-setup-file)
target_compile_definitions(setupfile_test PRIVATE
  WRITE_SETUP_FILE_TOOL="$<TARGET_FILE:write-setup-file>")

add_gtest(serverconnection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverconnection_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fallbacklogin_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fakeconnectionattempt.h
  LIBS connection testmain_core)

# Which login opened the server, as the run journal records it.
add_gtest(serverconnection_loginused_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverconnection_loginused_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fakeconnectionattempt.h
  LIBS connection testmain_core)
