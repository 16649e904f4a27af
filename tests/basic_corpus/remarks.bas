10 rem print goto for next if then
20 rem {SHIFT-R}{SHIFT-E}{SHIFT-M} shifted letters and "quotes
30 ? "question mark prints"
40 p{SHIFT-O}53280,0:p{SHIFT-O}53281,0
50 g{SHIFT-O}60
60 ?"abbreviations ";:f{SHIFT-O}i=1to3:?i;:n{SHIFT-E}
70 a=1:rem the rest is a remark: print "x"
