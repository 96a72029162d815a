# Procedure calls with three parameters, as call3.kxs (default N 1,000,000).
proc triple {a b c} {
    return [expr {$a * $b - $c}]
}
proc main {n} {
    set s 0
    for {set i 1} {$i <= $n} {incr i} {
        set s [expr {$s + [triple $i 2 3]}]
    }
    puts $s
}
main [expr {$argc > 0 ? [lindex $argv 0] : 1000000}]
