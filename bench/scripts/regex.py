# Regular-expression workloads over a generated text of N lines (default 100,000).
# Usage: regex.py MODE [N]; see regex.kxs.
import re
import sys
import time


def main(mode, n):
    parts = []
    for i in range(1, n + 1):
        parts.append("%d,alpha beta,gamma delta,epsilon zeta,%d"
                     ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n" % (i, i))
    t = "".join(parts)
    c = 0
    started = time.perf_counter()
    if mode == "replace":
        c = len(re.sub(r"[0-9]+", "#", t))
    elif mode == "match":
        rx = re.compile(r"^([0-9]+),([a-z]+) ")
        for x in t.splitlines():
            m = rx.search(x)
            if m:
                numpart, wordpart = m.group(1), m.group(2)
                c += int(numpart)
    print("seconds", time.perf_counter() - started)
    print(mode, c)


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000)
