# Start-up to the main window mapped against a bare Qt window, on an X server (Xvfb).
find_library(XCB_LIBRARY xcb)
if(XCB_LIBRARY)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(startup_bench PRIVATE connection standin_fixture Qt6::Widgets
    ${XCB_LIBRARY})
  target_compile_definitions(startup_bench PRIVATE SCRIPT_RUNNER="$<TARGET_FILE:script-runner>")
  add_dependencies(startup_bench script-runner)
endif()
