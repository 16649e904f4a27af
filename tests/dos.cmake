orvex_test(dos_tests orvex_dos)
