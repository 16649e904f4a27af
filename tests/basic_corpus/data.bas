10 rem read a table of words and numbers
20 for i=1 to 4:read n$,v:print n$;v:next
30 restore:read a$:print a$
40 data print,10,goto,20
50 data "for next",30,  spaced out  ,40
60 data "a:b",1:print "after data"
70 if v=40 then print "end of data"
