# Message delivery: N (default 1,000,000) deliveries of a message whose handler adds 1 to a
# global. Usage: messages.tcl MODE [N], MODE one of plain (a proc called by name), send (a
# proc of an object's namespace called through the object's name) or library (a proc found
# through a namespace path). Prints the seconds the deliveries took, then the count.
set count 0
proc m {} { incr ::count }
namespace eval receiver { proc m {} { incr ::count } }
namespace eval library { proc libm {} { incr ::count } }
namespace eval caller { namespace path ::library }
set mode [lindex $argv 0]
set n [expr {$argc > 1 ? [lindex $argv 1] : 1000000}]
set objects [list receiver]
set started [clock microseconds]
if {$mode eq "plain"} {
    for {set i 0} {$i < $n} {incr i} { m }
} elseif {$mode eq "send"} {
    for {set i 0} {$i < $n} {incr i} { [lindex $objects 0]::m }
} elseif {$mode eq "library"} {
    namespace eval caller {
        for {set i 0} {$i < $::n} {incr i} { libm }
    }
}
puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
puts $count
