# Counted loop as in loop_mod.kxs: s = s * 2 % 7 for i = 1 to N (default 10,000,000).
proc main {n} {
    set s 1
    for {set i 1} {$i <= $n} {incr i} {
        set s [expr {$s * 2 % 7}]
    }
    puts $s
}
main [expr {$argc > 0 ? [lindex $argv 0] : 10000000}]
