# The monitor's image listing and viewer, timed headless (bench/diskmon_images.sh).
add_executable(diskmon_images_bench ${CMAKE_CURRENT_LIST_DIR}/diskmon_images_bench.cpp)
target_link_libraries(diskmon_images_bench PRIVATE orvex_diskmon)
