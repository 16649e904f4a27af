# The monitor's changes inside an image (scratch, rename, file type),
# headless, each image read back by cbmconvert and the suite's readers.
orvex_test(diskmon_image_edit_tests orvex_diskmon orvex_images_tools orvex_scratch_drive)
