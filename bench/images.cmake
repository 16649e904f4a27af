# The tape maker for bench/images.sh.
add_executable(bench_make_tape ${CMAKE_CURRENT_LIST_DIR}/make_tape.cpp)
