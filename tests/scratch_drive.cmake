# The scratch-drive fixture and host-file helpers the test units share. Taken in
# by tests/CMakeLists.txt before the units, so every unit may link it.
add_library(orvex_scratch_drive STATIC ${CMAKE_CURRENT_LIST_DIR}/scratch_drive.cpp)
target_include_directories(orvex_scratch_drive PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvex_scratch_drive PUBLIC orvex_common orvex_dos GTest::gtest)
target_compile_definitions(orvex_scratch_drive PRIVATE ORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Console grids as golden files, for the disk monitor's screen tests.
add_library(orvex_golden_screen STATIC ${CMAKE_CURRENT_LIST_DIR}/golden_screen.cpp)
target_include_directories(orvex_golden_screen PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvex_golden_screen PUBLIC orvex_scratch_drive orvex_console)
