if(TARGET orvex_dos AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/fuzz_dos_names.cpp)
  orvex_fuzzer(fuzz_dos_names orvex_dos)
endif()
