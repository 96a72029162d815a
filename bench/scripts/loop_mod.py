# Counted loop as in loop_mod.kxs: s = s * 2 % 7 for i = 1 to N (default 10,000,000).
import sys


def main(n):
    s = 1
    for i in range(1, n + 1):
        s = s * 2 % 7
    print(s)


main(int(sys.argv[1]) if len(sys.argv) > 1 else 10000000)
