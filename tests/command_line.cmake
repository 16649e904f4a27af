# The built programs started as a user starts them: arguments, ORVEX_DRIVES,
# missing and unreadable paths, over-long paths and a full standard output.
orvex_test(command_line_tests orvex_scratch_drive)
add_dependencies(command_line_tests oxconv oxlist diskmon)
