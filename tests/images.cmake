# Tape, disk and PC64 images made by cc1541, cbmconvert and the tests' own
# tape generator, with cc65 programs inside; runs the built oxconv and oxlist.
add_library(orvex_images_tools STATIC ${CMAKE_CURRENT_LIST_DIR}/images_tools.cpp)
target_include_directories(orvex_images_tools PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvex_images_tools PUBLIC orvex_scratch_drive)
orvex_test(images_tests orvex_oxconv orvex_images_tools orvex_scratch_drive)
add_dependencies(images_tests oxconv oxlist)
