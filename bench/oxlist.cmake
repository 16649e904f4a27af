# The yardsticks that bench/oxlist.sh times oxlist against.
add_executable(oxlist_minimal_list minimal_list.c)
add_executable(oxlist_one_entry_list one_entry_list.c)
# An empty C++ program on the shared runtime: the start-up floor of oxlist's one-entry row.
add_executable(oxlist_empty_program empty_program.cpp)
