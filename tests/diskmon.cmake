# The disk monitor: headless tests of the whole program, and end-to-end runs under tmux.
if(TARGET orvex_diskmon)
  orvex_test(diskmon_tests orvex_diskmon orvex_scratch_drive)
endif()
if(TARGET diskmon AND TARGET orvex_tmux_harness AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/diskmon_e2e_tests.cpp)
  orvex_test(diskmon_e2e_tests orvex_diskmon orvex_tmux_harness orvex_scratch_drive)
  add_dependencies(diskmon_e2e_tests diskmon)
endif()
