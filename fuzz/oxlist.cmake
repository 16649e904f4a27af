# The lister reads container headers from every file it lists.
orvex_fuzzer(fuzz_container_summary orvex_oxlist)
# The JSON listing writes host names and C64 names, which may be any bytes.
orvex_fuzzer(fuzz_json_string orvex_oxlist)
