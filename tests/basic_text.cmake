orvex_test(basic_text_tests orvex_oxconv orvex_scratch_drive)
# The end-to-end cases run the built program.
add_dependencies(basic_text_tests oxconv)
