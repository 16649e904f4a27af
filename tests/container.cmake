if(TARGET orvex_common AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/container_tests.cpp)
  orvex_test(container_tests orvex_common)
endif()
