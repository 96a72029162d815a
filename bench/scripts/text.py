# Chunk workloads over a generated text of N lines (default 100,000; about 10 MB),
# repeated SCALE times (default 1).  Usage: text.py MODE [N [SCALE]]; see text.kxs.
import sys
import time


def main(mode, n, scale):
    parts = []
    for i in range(1, n + 1):
        parts.append("%d,alpha beta,gamma delta,epsilon zeta,%d"
                     ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n" % (i, i))
    t = "".join(parts) * scale
    c = 0
    started = time.perf_counter()
    if mode == "gen":
        c = len(t)
    elif mode == "lines":
        for x in t.splitlines():
            c += 1
    elif mode == "words":
        for x in t.split():
            c += 1
    elif mode == "items":
        for x in t.split(","):
            c += 1
    elif mode == "getitem":
        lines = t.split("\n")
        for i in range(1, n + 1):
            c += int(lines[i - 1].split(",")[4])
    print("seconds", time.perf_counter() - started)
    print(mode, c)


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000,
     int(sys.argv[3]) if len(sys.argv) > 3 else 1)
