# The image readers of common/: tape directory, disk walk, PC64 header.
foreach(harness fuzz_tape_directory fuzz_disk_walk fuzz_pc64_header)
  orvex_fuzzer(${harness} orvex_common)
endforeach()
