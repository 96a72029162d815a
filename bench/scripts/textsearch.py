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
    c = 0
    started = time.perf_counter()
    if mode == "length":
        for _ in range(100000):
            c += len(t)
    elif mode == "offset":
        for _ in range(10):
            c += t.find("needle") + 1
    elif mode == "offsetnocase":
        pattern = re.compile(re.escape("NEEDLE"), re.IGNORECASE)
        for _ in range(10):
            c += pattern.search(t).start() + 1
    elif mode == "lineoffset":
        for _ in range(10):
            c += t.count("\n", 0, t.find("needle")) + 1
    print("seconds", time.perf_counter() - started)
    print(mode, c)


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000,
     int(sys.argv[3]) if len(sys.argv) > 3 else 1)
