# exec true N times (default 1000); see shell.kxs.
set n [expr {$argc > 0 ? [lindex $argv 0] : 1000}]
set ok 0
set started [clock microseconds]
for {set i 0} {$i < $n} {incr i} {
    if {[catch {exec true}] == 0} { incr ok }
}
puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
puts $ok
