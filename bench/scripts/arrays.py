# Array workloads as arrays.kxs: N keys inserted, then each looked up once and summed.
import sys
import time


def main(n):
    started = time.perf_counter()
    a = {}
    for i in range(1, n + 1):
        a["k%d" % i] = i
    s = 0
    for i in range(1, n + 1):
        s += a["k%d" % i]
    print("seconds", time.perf_counter() - started)
    print(len(a), s)


main(int(sys.argv[1]) if len(sys.argv) > 1 else 1000000)
