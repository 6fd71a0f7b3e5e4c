# Load of a 500-policy router from the simulator, against the floor of the
# exchange (its round trips times the raw round trip of the same run).
if(TARGET routersim)
  add_executable(bench_jobs_load ${CMAKE_CURRENT_LIST_DIR}/jobs_load.cpp ${CMAKE_CURRENT_LIST_DIR}/SimulatorProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawSocket.cpp ${CMAKE_CURRENT_LIST_DIR}/CoreBenchmarkMain.cpp)
  target_link_libraries(bench_jobs_load PRIVATE brisel_jobs benchmark::benchmark Qt6::Core Qt6::Network)
  target_compile_definitions(bench_jobs_load PRIVATE BRISEL_ROUTERSIM_PATH="$<TARGET_FILE:routersim>")
  add_dependencies(bench_jobs_load routersim)
endif()
# Apply of new Quick Set policies per character and typed ahead, and a load
# typed ahead followed by an apply of the router's own table, at 1 ms per
# packet, against the floor of each exchange.
if(TARGET routersim)
  add_executable(bench_jobs_apply ${CMAKE_CURRENT_LIST_DIR}/jobs_apply.cpp ${CMAKE_CURRENT_LIST_DIR}/SimulatorProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawSocket.cpp ${CMAKE_CURRENT_LIST_DIR}/CoreBenchmarkMain.cpp)
  target_link_libraries(bench_jobs_apply PRIVATE brisel_jobs benchmark::benchmark Qt6::Core Qt6::Network)
  add_dependencies(bench_jobs_apply routersim)
  target_compile_definitions(bench_jobs_apply PRIVATE BRISEL_ROUTERSIM_PATH="$<TARGET_FILE:routersim>")
endif()
