# The fault suite: the converter and the export under real signals, a full
# disk, a file size limit and read-only places (tests/fault_tests.cpp).
orvex_test(fault_tests orvex_diskmon orvex_tmux_harness orvex_scratch_drive)
add_dependencies(fault_tests oxconv diskmon)
