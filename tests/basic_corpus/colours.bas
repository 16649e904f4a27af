10 print "{clr}{wht}title screen{down}{down}"
20 print "{red}red {grn}green {blu}blue {yel}yellow"
30 print "{rvs on}  reverse  {rvs off}"
40 print "{home}{down}{down}{rght}{rght}{rght}{cyn}here{left}{left}{up}"
50 print "{orng}{brn}{lred}{gry1}{gry2}{lgrn}{lblu}{gry3}{pur}{blk}"
60 print "{CBM-A}{CBM-S}{CBM-D}{SHIFT-A}{SHIFT-Q}{SHIFT-*}{pi}{pound}"
70 print "{f1}{f3}{f5}{f7}{inst}{del}";
80 poke 646,1:print chr$(147);"done"
