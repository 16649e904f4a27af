# screen_grid: the disk monitor's screen as ansilove's binary text, for docs/diskmon.png.
if(TARGET orvex_diskmon)
  add_executable(screen_grid ${CMAKE_CURRENT_SOURCE_DIR}/screen_grid.cpp)
  target_link_libraries(screen_grid PRIVATE orvex_diskmon)
endif()

# The README's picture still shows what the monitor draws.
if(TARGET screen_grid AND TARGET oxconv AND ORVEX_TESTS)
  add_test(NAME screenshot_matches_monitor
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/screenshot.sh --check ${PROJECT_BINARY_DIR})
endif()
