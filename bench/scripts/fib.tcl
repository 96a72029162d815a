# Recursive function calls: fib(N) (default 25).
proc fib {n} {
    if {$n < 2} { return $n }
    return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}]
}
puts [fib [expr {$argc > 0 ? [lindex $argv 0] : 25}]]
