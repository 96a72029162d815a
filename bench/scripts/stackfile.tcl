# Stack files as stackfile.kxs: N cards of 10 controls (kind, name, id, rectangle, short script,
# a tooltip for the buttons) as a list of dicts, written to a file (save) or written, dropped,
# read back and walked to every control (load: the text becomes lists and dicts again), the
# chosen step timed.
set mode [expr {$argc > 0 ? [lindex $argv 0] : "save"}]
set n [expr {$argc > 1 ? [lindex $argv 1] : 10000}]
set kinds {button button button button field field field graphic graphic scrollbar}
set cards {}
for {set i 1} {$i <= $n} {incr i} {
    set controls {}
    for {set k 1} {$k <= 10} {incr k} {
        set m [expr {($i - 1) * 10 + $k}]
        set c [dict create kind [lindex $kinds [expr {$k - 1}]] name n$m id [expr {1000 + $m}] \
            rect [list [expr {$k * 30}] [expr {$k * 20}] [expr {$k * 30 + 100}] [expr {$k * 20 + 20}]] \
            script "on mouseUp\nput $m\nend mouseUp"]
        if {$k <= 4} {
            dict set c tooltip "tip $m"
        }
        lappend controls $c
    }
    lappend cards [dict create name c$i id [expr {100000000 + $i}] controls $controls]
}
set stack [dict create name Bench cards $cards]
unset cards
set path [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] stackfile[pid].tcl]
set started [clock microseconds]
set f [open $path w]
fconfigure $f -translation binary
puts -nonewline $f $stack
close $f
set saving [expr {([clock microseconds] - $started) / 1e6}]
if {$mode eq "save"} {
    puts "seconds $saving"
    set count 0
    foreach card [dict get $stack cards] {
        incr count [llength [dict get $card controls]]
    }
} else {
    unset stack
    set started [clock microseconds]
    set f [open $path r]
    fconfigure $f -translation binary
    set stack [read $f]
    close $f
    set count 0
    foreach card [dict get $stack cards] {
        foreach c [dict get $card controls] {
            dict get $c name
            incr count
        }
    }
    puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
}
file delete $path
set cards [dict get $stack cards]
set last [lindex [dict get [lindex $cards end] controls] end]
puts "[llength $cards] $count [dict get $last name] [join [dict get $last rect] ,] [llength [split [dict get $last script] \n]]"
