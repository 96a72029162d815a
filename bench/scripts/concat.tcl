# Text building: appends "x" N times (default 1,000,000), then prints the length.
proc main {n} {
    set s ""
    for {set i 0} {$i < $n} {incr i} {
        append s "x"
    }
    puts [string length $s]
}
main [expr {$argc > 0 ? [lindex $argv 0] : 1000000}]
