# The disk monitor's start-up and paging benchmark (bench/diskmon.sh): a pseudo
# terminal driver and the minimal ncursesw lister it compares against.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
add_executable(minimal_curses_list minimal_curses_list.cpp)
target_link_libraries(minimal_curses_list PRIVATE PkgConfig::BENCH_NCURSESW)
add_executable(diskmon_bench_tool diskmon_bench_tool.cpp)
target_link_libraries(diskmon_bench_tool PRIVATE util)
