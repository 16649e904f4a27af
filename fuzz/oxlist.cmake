# The lister reads container headers from every file it lists.
if(TARGET orvex_oxlist)
  orvex_fuzzer(fuzz_container_summary orvex_oxlist)
endif()
