# Images written by `oxconv --to-image`, read back by cbmconvert, cc1541 and
# the suite's own readers; runs the built oxconv and oxlist.
orvex_test(image_write_tests orvex_common orvex_images_tools orvex_scratch_drive)
add_dependencies(image_write_tests oxconv oxlist)
