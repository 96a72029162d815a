# Length and offset over a generated text; see textsearch.kxs.  Usage: textsearch.tcl MODE [N [SCALE]]
proc main {mode n scale} {
    set t ""
    for {set i 1} {$i <= $n} {incr i} {
        append t $i ",alpha beta,gamma delta,epsilon zeta," $i \
            ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n"
    }
    set t [string repeat $t $scale]
    append t needle
    set evict [string repeat x [expr {1 << 26}]]
    set c 0
    set elapsed 0
    if {$mode eq "length"} {
        set started [clock microseconds]
        for {set k 0} {$k < 100000} {incr k} { incr c [string length $t] }
        set elapsed [expr {[clock microseconds] - $started}]
    } elseif {$mode in {offset offsetnocase lineoffset}} {
        for {set k 0} {$k < 10} {incr k} {
            # pushes the text out of the caches, not timed
            string first zzzz $evict
            set started [clock microseconds]
            switch -- $mode {
                offset { incr c [expr {[string first needle $t] + 1}] }
                offsetnocase {
                    incr c [expr {[string first [string tolower NEEDLE] [string tolower $t]] + 1}]
                }
                lineoffset {
                    set at [string first needle $t]
                    incr c [regexp -all "\n" [string range $t 0 $at]]
                    incr c
                }
            }
            incr elapsed [expr {[clock microseconds] - $started}]
        }
    }
    puts "seconds [expr {$elapsed / 1e6}]"
    puts "$mode $c"
}

main [lindex $argv 0] [expr {[llength $argv] > 1 ? [lindex $argv 1] : 100000}] \
    [expr {[llength $argv] > 2 ? [lindex $argv 2] : 1}]
