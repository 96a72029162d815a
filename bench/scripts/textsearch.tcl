# Length and offset over a generated text; see textsearch.kxs.  Usage: textsearch.tcl MODE [N [SCALE]]
proc main {mode n scale} {
    set t ""
    for {set i 1} {$i <= $n} {incr i} {
        append t $i ",alpha beta,gamma delta,epsilon zeta," $i \
            ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n"
    }
    set t [string repeat $t $scale]
    append t needle
    set c 0
    set started [clock microseconds]
    switch -- $mode {
        length {
            for {set k 0} {$k < 100000} {incr k} { incr c [string length $t] }
        }
        offset {
            for {set k 0} {$k < 10} {incr k} { incr c [expr {[string first needle $t] + 1}] }
        }
        offsetnocase {
            for {set k 0} {$k < 10} {incr k} {
                incr c [expr {[string first [string tolower NEEDLE] [string tolower $t]] + 1}]
            }
        }
        lineoffset {
            for {set k 0} {$k < 10} {incr k} {
                set at [string first needle $t]
                incr c [regexp -all "\n" [string range $t 0 $at]]
                incr c
            }
        }
    }
    puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
    puts "$mode $c"
}

main [lindex $argv 0] [expr {[llength $argv] > 1 ? [lindex $argv 1] : 100000}] \
    [expr {[llength $argv] > 2 ? [lindex $argv 2] : 1}]
