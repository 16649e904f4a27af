if(TARGET orvex_dos AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/dos_tests.cpp)
  orvex_test(dos_tests orvex_dos)
endif()
