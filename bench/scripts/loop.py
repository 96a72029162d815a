# Counted loop: adds i to a variable for i = 1 to N (default 10,000,000).
import sys


def main(n):
    s = 0
    for i in range(1, n + 1):
        s += i
    print(s)


main(int(sys.argv[1]) if len(sys.argv) > 1 else 10000000)
