# Stack files as stacks.kxs: N cards of one named button (script, tooltip) as a list of dicts,
# written to a file and read back.
set n [expr {$argc > 0 ? [lindex $argv 0] : 10000}]
set cards {}
for {set i 1} {$i <= $n} {incr i} {
    lappend cards [dict create name c$i controls [list [dict create name b$i tooltip "tip $i" \
        script "on mouseUp\nput $i\nend mouseUp"]]]
}
set path [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] stacks[pid].tcl]
set started [clock microseconds]
set f [open $path w]
fconfigure $f -translation binary
puts -nonewline $f [dict create name Bench cards $cards]
close $f
unset cards
set f [open $path r]
fconfigure $f -translation binary
set stack [read $f]
close $f
set got [dict get $stack cards]
set tip [dict get [lindex [dict get [lindex $got end] controls] 0] tooltip]
puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
file delete $path
puts "[llength $got] $tip"
