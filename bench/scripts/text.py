# Chunk workloads over a generated text of N lines (default 100,000; about 10 MB).
# Argument 1 chooses the work: gen, lines, words, items or getitem (see text.kxs).
import sys


def main(mode, n):
    parts = []
    for i in range(1, n + 1):
        parts.append("%d,alpha beta,gamma delta,epsilon zeta,%d"
                     ",eta theta iota,kappa lambda mu nu xi omicron pi rho sigma\n" % (i, i))
    t = "".join(parts)
    c = 0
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
    print(mode, c)


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000)
