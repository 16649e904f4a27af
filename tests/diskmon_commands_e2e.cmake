# The disk monitor's commands end to end under tmux.
orvex_test(diskmon_commands_e2e_tests orvex_common orvex_tmux_harness orvex_scratch_drive)
add_dependencies(diskmon_commands_e2e_tests diskmon)
