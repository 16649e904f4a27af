# Peak-memory helper for bench/convert.sh.
add_executable(convert_peak ${CMAKE_CURRENT_LIST_DIR}/convert_peak.cpp)
