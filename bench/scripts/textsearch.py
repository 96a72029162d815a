# Length and offset over a generated text; see textsearch.kxs.  Usage: textsearch.py MODE [N [SCALE]]
import re
import sys
import time


def main(mode, n, scale):
    parts = []
    for i in range(1, n + 1):
        parts.append("%d,alpha beta,gamma delta,epsilon zeta,%d"
                     ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n" % (i, i))
    t = "".join(parts) * scale + "needle"
    evict = "x" * (1 << 26)
    c = 0
    elapsed = 0.0
    pattern = re.compile(re.escape("NEEDLE"), re.IGNORECASE)
    if mode == "length":
        started = time.perf_counter()
        for _ in range(100000):
            c += len(t)
        elapsed = time.perf_counter() - started
    elif mode in ("offset", "offsetnocase", "lineoffset"):
        for _ in range(10):
            evict.find("zzzz")  # pushes the text out of the caches, not timed
            started = time.perf_counter()
            if mode == "offset":
                c += t.find("needle") + 1
            elif mode == "offsetnocase":
                c += pattern.search(t).start() + 1
            else:
                c += t.count("\n", 0, t.find("needle")) + 1
            elapsed += time.perf_counter() - started
    print("seconds", elapsed)
    print(mode, c)


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000,
     int(sys.argv[3]) if len(sys.argv) > 3 else 1)
