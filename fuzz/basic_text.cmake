if(TARGET orvex_oxconv)
  orvex_fuzzer(fuzz_basic_to_text orvex_oxconv)
  orvex_fuzzer(fuzz_basic_from_text orvex_oxconv)
endif()
