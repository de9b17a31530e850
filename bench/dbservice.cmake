# The database service's batch benchmark: the service against `tsql`, both to the stand-in.
add_executable(dbservice_batch_bench ${CMAKE_CURRENT_LIST_DIR}/dbservice_batch_bench.cpp)
target_link_libraries(dbservice_batch_bench PRIVATE connection standin_fixture Qt6::Core)
