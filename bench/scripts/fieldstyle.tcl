# The twin of fieldstyle.kxs style N shown: a Tk text widget of 400 by 300 pixels holding 10 N
# lines, scrolled to its middle, every tenth line made bold, the widget brought up to date on the
# screen after each change (the field's screen is unlocked).
# Usage: wish fieldstyle.tcl N (needs a display). Prints the seconds of the styling on a line
# "seconds T", then the number of lines and the number of bold ranges.
set n [lindex $argv 0]
if {$n eq ""} { set n 1000 }
wm geometry . 500x400+100+100
text .t -wrap word -font {Helvetica 12} -borderwidth 0 -highlightthickness 0
place .t -x 10 -y 10 -width 400 -height 300
font create boldfont {*}[font actual {Helvetica 12}] -weight bold
.t tag configure b -font boldfont
set lines {}
for {set i 1} {$i <= $n * 10} {incr i} { lappend lines "line $i of the text" }
.t insert end [join $lines \n]
update
.t yview moveto 0.5
update
set started [clock microseconds]
for {set i 1} {$i <= $n} {incr i} {
    set l [expr {$i * 10}]
    .t tag add b $l.0 "$l.0 lineend"
    update idletasks
}
set s [expr {([clock microseconds] - $started) / 1e6}]
puts "seconds $s"
puts "[lindex [split [.t index end-1c] .] 0] [expr {[llength [.t tag ranges b]] / 2}]"
exit
