# The README's picture (docs/diskmon.png) still shows what the disk monitor
# draws: tools/screen_grid's grid of the sample collection against the golden
# text beside the picture.
add_test(NAME screenshot_matches_monitor
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/screenshot.sh --check ${PROJECT_BINARY_DIR})
