# The lister's line formats, options and pause, headless.
orvex_test(oxlist_tests orvex_oxlist orvex_scratch_drive)
# Whole listings of scratch drives, the golden listing and the built program on a pipe.
orvex_test(oxlist_listing_tests orvex_oxlist orvex_scratch_drive)
add_dependencies(oxlist_listing_tests oxlist)
# On a real terminal, through the tmux harness of the console tests.
orvex_test(oxlist_terminal_tests orvex_tmux_harness orvex_common orvex_scratch_drive)
add_dependencies(oxlist_terminal_tests oxlist oxconv)
target_compile_definitions(oxlist_terminal_tests PRIVATE OXLIST_PROGRAM="$<TARGET_FILE:oxlist>"
                                                         OXCONV_PROGRAM="$<TARGET_FILE:oxconv>")
