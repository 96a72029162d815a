# Chunk workloads over a generated text of N lines (default 100,000; about 10 MB).
# Argument 1 chooses the work: gen, lines, words, items or getitem (see text.kxs).
proc main {mode n} {
    set t ""
    for {set i 1} {$i <= $n} {incr i} {
        append t $i ",alpha beta,gamma delta,epsilon zeta," $i \
            ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n"
    }
    set c 0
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
    puts "$mode $c"
}
main [lindex $argv 0] [expr {$argc > 1 ? [lindex $argv 1] : 100000}]
