# The image readers of common/: tape directory, disk walk, PC64 header.
if(TARGET orvex_common)
  foreach(harness fuzz_tape_directory fuzz_disk_walk fuzz_pc64_header)
    orvex_fuzzer(${harness} orvex_common)
  endforeach()
endif()
