# The yardstick that bench/oxlist.sh times oxlist against.
add_executable(oxlist_minimal_list minimal_list.c)
