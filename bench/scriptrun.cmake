# A 50 MB script through the program's path against `tsql`, both to the stand-in.
add_executable(scriptrun_bench ${CMAKE_CURRENT_LIST_DIR}/scriptrun_bench.cpp)
target_link_libraries(scriptrun_bench PRIVATE scriptrunnerapp standin_fixture Qt6::Core)
