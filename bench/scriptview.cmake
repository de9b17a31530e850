# The script view against QPlainTextEdit and the floor of reading and decoding.
add_executable(scriptview_bench ${CMAKE_CURRENT_LIST_DIR}/scriptview_bench.cpp)
target_link_libraries(scriptview_bench PRIVATE scriptview toolkitwidgets Qt6::Widgets)
