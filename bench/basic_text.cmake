# Helpers for bench/basic_text.sh: the baseline program and the runner that
# alternates two commands.
add_executable(minimal_table_map ${CMAKE_CURRENT_LIST_DIR}/minimal_table_map.c)
add_executable(alternate_runs ${CMAKE_CURRENT_LIST_DIR}/alternate_runs.cpp)
