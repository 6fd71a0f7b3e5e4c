# Model benchmarks: file insertion, quick set, policy file save and load.
add_executable(bench_model ${CMAKE_CURRENT_LIST_DIR}/model_benchmarks.cpp)
target_link_libraries(bench_model PRIVATE brisel_model benchmark::benchmark)
set_target_properties(bench_model PROPERTIES AUTOMOC OFF)
