# The event queue: N callbacks (default 50,000) queued with after 0, then the event loop runs
# until every one has run; the callback adds 1 to a global. Usage: pending.tcl [N]. Prints the
# seconds the queueing and draining took, then the count.
set count 0
set n [expr {$argc > 0 ? [lindex $argv 0] : 50000}]
proc tick {} { if {[incr ::count] == $::n} { set ::done 1 } }
set started [clock microseconds]
for {set i 0} {$i < $n} {incr i} { after 0 tick }
vwait done
puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
puts $count
