# Text lookup and language-file parsing.
add_executable(bench_lang ${CMAKE_CURRENT_LIST_DIR}/LangBench.cpp)
target_link_libraries(bench_lang PRIVATE brisel_lang benchmark::benchmark)
