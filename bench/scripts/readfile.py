# Reading a text file line by line: Python's `for line in open(...)`; see readfile.kxs.
# Usage: readfile.py read FILE counts the lines; readfile.py write FILE [N] writes the file of
# N lines of 100 bytes each (default 1,000,000: 100 MB). Prints the seconds the reading took,
# then the count.
import sys
import time


def write(path, n):
    with open(path, "w") as f:
        for i in range(1, n + 1):
            head = "%d,alpha beta,gamma delta,epsilon zeta," % i
            f.write(head + "x" * (99 - len(head)) + "\n")


def read(path):
    n = 0
    started = time.perf_counter()
    for line in open(path):
        n += 1
    print("seconds", time.perf_counter() - started)
    print(n)


if sys.argv[1] == "write":
    write(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1000000)
else:
    read(sys.argv[2])
