# The lister reads container headers from every file it lists.
orvex_fuzzer(fuzz_container_summary orvex_oxlist)
