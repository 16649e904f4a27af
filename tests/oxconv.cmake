if(TARGET orvex_oxconv AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/oxconv_tests.cpp)
  orvex_test(oxconv_tests orvex_oxconv orvex_scratch_drive)
  # The end-to-end cases run the built program.
  add_dependencies(oxconv_tests oxconv)
endif()
