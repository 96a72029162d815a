# Sorting N lines (default 1,000,000); see sort.kxs.  Usage: sort.tcl MODE [N].
# lsort is a stable merge sort; the numeric sorts decorate each line with its key.
proc main {mode n} {
    set x 42
    set t ""
    for {set i 1} {$i <= $n} {incr i} {
        set x [expr {($x * 16807) % 2147483647}]
        set y [expr {($x * 16807) % 2147483647}]
        append t [expr {$x / 1000}] , [expr {$y % 100000}] ,Row $i "\n"
        set x $y
    }
    set t [string range $t 0 end-1]
    set started [clock microseconds]
    switch -- $mode {
        text {
            set t [join [lsort -nocase [split $t "\n"]] "\n"]
        }
        numeric {
            set d [lmap l [split $t "\n"] {list [lindex [split $l ,] 0] $l}]
            set t [join [lmap p [lsort -real -index 0 $d] {lindex $p 1}] "\n"]
        }
        key {
            set d [lmap l [split $t "\n"] {list [lindex [split $l ,] 1] $l}]
            set t [join [lmap p [lsort -real -index 0 $d] {lindex $p 1}] "\n"]
        }
    }
    puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
    set lines [split $t "\n"]
    puts "$mode [lindex $lines 0] | [lindex $lines [expr {$n / 2 - 1}]] | [lindex $lines [expr {$n - 1}]]"
}
main [lindex $argv 0] [expr {$argc > 1 ? [lindex $argv 1] : 1000000}]
