orvex_test(oxconv_tests orvex_oxconv orvex_scratch_drive)
# The end-to-end cases run the built program.
add_dependencies(oxconv_tests oxconv)
