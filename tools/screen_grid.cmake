# screen_grid: the disk monitor's screen as ansilove's binary text, for docs/diskmon.png.
add_executable(screen_grid ${CMAKE_CURRENT_SOURCE_DIR}/screen_grid.cpp)
target_link_libraries(screen_grid PRIVATE orvex_diskmon)
