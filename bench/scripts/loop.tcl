# Counted loop: adds i to a variable for i = 1 to N (default 10,000,000).
proc main {n} {
    set s 0
    for {set i 1} {$i <= $n} {incr i} {
        incr s $i
    }
    puts $s
}
main [expr {$argc > 0 ? [lindex $argv 0] : 10000000}]
