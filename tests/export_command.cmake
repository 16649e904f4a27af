orvex_test(export_command_tests orvex_diskmon orvex_scratch_drive)
# The command-line cases run the built program.
add_dependencies(export_command_tests diskmon)
