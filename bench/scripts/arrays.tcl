# Array workloads as arrays.kxs: N keys inserted, then each looked up once and summed.
proc main {n} {
    set started [clock microseconds]
    for {set i 1} {$i <= $n} {incr i} {
        set a(k$i) $i
    }
    set s 0
    for {set i 1} {$i <= $n} {incr i} {
        incr s $a(k$i)
    }
    puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
    puts "[array size a] $s"
}
main [expr {$argc > 0 ? [lindex $argv 0] : 1000000}]
