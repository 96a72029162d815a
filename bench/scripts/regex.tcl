# Regular-expression workloads over a generated text of N lines (default 100,000).
# Usage: regex.tcl MODE [N]; see regex.kxs.
set mode [lindex $argv 0]
set n [expr {[llength $argv] > 1 ? [lindex $argv 1] : 100000}]
set parts {}
for {set i 1} {$i <= $n} {incr i} {
    lappend parts "$i,alpha beta,gamma delta,epsilon zeta,$i,eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n"
}
set t [join $parts ""]
set c 0
set started [clock microseconds]
if {$mode eq "replace"} {
    regsub -all {[0-9]+} $t "#" r
    set c [string length $r]
} elseif {$mode eq "match"} {
    foreach x [split $t "\n"] {
        if {[regexp {^([0-9]+),([a-z]+) } $x -> numpart wordpart]} {
            incr c $numpart
        }
    }
}
puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
puts "$mode $c"
