# Names the programs make up: the platform's rule in process, and the built
# oxconv over images made by cc1541.
orvex_test(made_up_names_tests orvex_dos orvex_images_tools orvex_scratch_drive)
add_dependencies(made_up_names_tests oxconv)
