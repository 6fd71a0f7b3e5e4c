# The main window: page display, Next and Goto on large tables, and the time
# from start to the login dialog on screen (offscreen platform).
add_executable(bench_app ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp)
target_link_libraries(bench_app PRIVATE brisel_app benchmark::benchmark Qt6::Widgets)
target_include_directories(bench_app PRIVATE ${PROJECT_SOURCE_DIR})
