# The command-line programs use the line console only: neither links curses.
foreach(program oxconv oxlist)
  add_test(NAME Seams.${program}_links_no_curses
    COMMAND sh -c "readelf -d \"$1\" | grep -q NEEDED && ! readelf -d \"$1\" | grep -q curses" sh $<TARGET_FILE:${program}>)
endforeach()
