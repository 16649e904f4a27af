# Peak-memory helper for bench/convert.sh.
add_executable(convert_peak convert_peak.cpp)
