# Typing speed and idle waits of the router connection, against the router
# simulator.
if(TARGET routersim AND TARGET brisel_connection)
  add_executable(bench_connection ${CMAKE_CURRENT_LIST_DIR}/connection_typing.cpp ${CMAKE_CURRENT_LIST_DIR}/SimulatorProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoreBenchmarkMain.cpp)
  target_link_libraries(bench_connection PRIVATE brisel_connection benchmark::benchmark)
  target_compile_definitions(bench_connection PRIVATE BRISEL_ROUTERSIM_PATH="$<TARGET_FILE:routersim>")
  add_dependencies(bench_connection routersim)
endif()
