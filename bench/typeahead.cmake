# Typing a policy write per character and typed ahead, against the router
# simulator with a round trip of 1 ms per packet.
if(TARGET routersim AND TARGET brisel_connection)
  add_executable(bench_typeahead ${CMAKE_CURRENT_LIST_DIR}/typeahead.cpp ${CMAKE_CURRENT_LIST_DIR}/SimulatorProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoreBenchmarkMain.cpp)
  target_link_libraries(bench_typeahead PRIVATE brisel_connection benchmark::benchmark)
  target_compile_definitions(bench_typeahead PRIVATE BRISEL_ROUTERSIM_PATH="$<TARGET_FILE:routersim>")
  add_dependencies(bench_typeahead routersim)
endif()
