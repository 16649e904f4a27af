# The disk monitor on images in a real terminal (tmux), against oxlist
# --inside and oxconv --all-entries of the same images.
orvex_test(diskmon_images_e2e_tests orvex_diskmon orvex_tmux_harness orvex_images_tools orvex_scratch_drive)
add_dependencies(diskmon_images_e2e_tests diskmon oxlist oxconv)
