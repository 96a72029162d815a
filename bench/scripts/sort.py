# Sorting N lines (default 1,000,000); see sort.kxs.  Usage: sort.py MODE [N].
# The equivalent keys: str.lower for the text sort, the leading number for the numeric sort,
# the second comma-separated item read as a number for the key sort.
import sys
import time


def main(mode, n):
    x = 42
    parts = []
    for i in range(1, n + 1):
        x = (x * 16807) % 2147483647
        y = (x * 16807) % 2147483647
        parts.append("%d,%d,Row%d" % (x // 1000, y % 100000, i))
        x = y
    t = "\n".join(parts)
    started = time.perf_counter()
    if mode == "text":
        t = "\n".join(sorted(t.split("\n"), key=str.lower))
    elif mode == "numeric":
        t = "\n".join(sorted(t.split("\n"), key=lambda l: float(l.split(",", 1)[0])))
    elif mode == "key":
        t = "\n".join(sorted(t.split("\n"), key=lambda l: float(l.split(",")[1])))
    print("seconds", time.perf_counter() - started)
    lines = t.split("\n")
    print(mode, lines[0], "|", lines[n // 2 - 1], "|", lines[n - 1])


main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1000000)
