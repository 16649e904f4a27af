# The listing export's throughput against a plain table-lookup copy (bench/export.sh).
add_executable(export_bench export_bench.cpp)
target_link_libraries(export_bench PRIVATE orvex_diskmon)
