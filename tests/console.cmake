# The console: grid, key decoder and streams (console_tests); frames, key names
# and the input field (ui_tests); end to end in tmux through the demo program
# (tools/console_demo, console_e2e_tests). The tmux harness is a library for
# every end-to-end test.
add_library(orvex_tmux_harness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tmux_harness.cpp)
target_include_directories(orvex_tmux_harness PUBLIC ${PROJECT_SOURCE_DIR})

orvex_test(console_tests orvex_console)
orvex_test(ui_tests orvex_diskmon_ui orvex_console)
orvex_test(console_e2e_tests orvex_tmux_harness)
add_dependencies(console_e2e_tests console_demo)
target_compile_definitions(console_e2e_tests PRIVATE CONSOLE_DEMO="$<TARGET_FILE:console_demo>")
