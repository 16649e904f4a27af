10 dim a(10),b$(5):let c=3
20 def fn sq(x)=x*x:print fn sq(4)
30 open 1,8,15,"i0":print#1,"v":close 1
40 open 2,3:cmd 2:print "screen":print#2
50 input "name";n$:input#1,a$:get k$
60 print tab(5);"x";spc(3);"y";pos(0)
70 print usr(0);fre(0);sqr(16);log(10);exp(1)
80 print cos(0);sin(0);tan(0);atn(1);peek(53280)
90 print len("abc");str$(5);val("7");asc("a");chr$(65)
100 print left$("hello",2);right$("hello",3);mid$("hello",2,2)
110 wait 198,1:sys 64738
120 if a=1 then run
130 if a=2 then stop
140 if a=3 then cont
150 if a=4 then list
160 if a=5 then clr
170 if a=6 then new
180 load "prog",8:save "prog",8:verify "prog",8
190 go to 10
200 print 2^3+4-1*5/2;a>b;a=b;a<b
210 end
