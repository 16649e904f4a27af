# The disk monitor: headless tests of the whole program, and end-to-end runs under tmux.
orvex_test(diskmon_tests orvex_diskmon orvex_scratch_drive orvex_golden_screen)
orvex_test(diskmon_e2e_tests orvex_diskmon orvex_tmux_harness orvex_scratch_drive)
add_dependencies(diskmon_e2e_tests diskmon)
