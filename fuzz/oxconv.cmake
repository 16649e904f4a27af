orvex_fuzzer(fuzz_analyse_source orvex_oxconv)
orvex_fuzzer(fuzz_command_words orvex_oxconv)
# Program arguments through the command tail into both programs' word splits.
orvex_fuzzer(fuzz_command_tail orvex_oxconv orvex_oxlist)
