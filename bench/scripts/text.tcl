# Chunk workloads over a generated text of N lines (default 100,000; about 10 MB),
# repeated SCALE times (default 1).  Usage: text.tcl MODE [N [SCALE]]; see text.kxs.
proc main {mode n scale} {
    set t ""
    for {set i 1} {$i <= $n} {incr i} {
        append t $i ",alpha beta,gamma delta,epsilon zeta," $i \
            ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n"
    }
    set t [string repeat $t $scale]
    set c 0
    set started [clock microseconds]
    switch -- $mode {
        gen { set c [string length $t] }
        lines {
            # A final return ends the last line; it does not start an empty one.
            foreach x [split [string range $t 0 end-1] "\n"] { incr c }
        }
        words {
            foreach x [regexp -all -inline {\S+} $t] { incr c }
        }
        items {
            foreach x [split $t ","] { incr c }
        }
        getitem {
            set lines [split $t "\n"]
            for {set i 1} {$i <= $n} {incr i} {
                set it [lindex [split [lindex $lines [expr {$i - 1}]] ","] 4]
                incr c $it
            }
        }
    }
    puts "seconds [expr {([clock microseconds] - $started) / 1e6}]"
    puts "$mode $c"
}
main [lindex $argv 0] [expr {$argc > 1 ? [lindex $argv 1] : 100000}] \
    [expr {$argc > 2 ? [lindex $argv 2] : 1}]
