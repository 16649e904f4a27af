# The yardsticks that bench/oxlist.sh times oxlist against.
add_executable(oxlist_minimal_list minimal_list.c)
add_executable(oxlist_one_entry_list one_entry_list.c)
