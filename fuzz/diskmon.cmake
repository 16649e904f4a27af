if(TARGET orvex_diskmon AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/fuzz_diskmon_scan.cpp)
  orvex_fuzzer(fuzz_diskmon_scan orvex_diskmon)
endif()
