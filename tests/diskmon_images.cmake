# The disk monitor's places: host directories and images in them, headless
# on images made by cc1541 and the tests' own tape writer.
orvex_test(diskmon_images_tests orvex_diskmon orvex_images_tools orvex_scratch_drive orvex_golden_screen)
add_dependencies(diskmon_images_tests oxconv)
