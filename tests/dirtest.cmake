# The DOS directory test shared by the disk monitor and the lister.
orvex_test(dirtest_tests orvex_dos orvex_scratch_drive)
