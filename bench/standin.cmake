# The stand-in's 10,000-INSERT batch against the bare sqlite3 command-line tool.
add_executable(standin_insert_bench ${CMAKE_CURRENT_LIST_DIR}/standin_insert_bench.cpp)
target_link_libraries(standin_insert_bench PRIVATE standinlib ODBC::ODBC SQLite::SQLite3)
set_target_properties(standin_insert_bench PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
