# Function calls with three parameters, as call3.kxs (default N 1,000,000).
import sys


def triple(a, b, c):
    return a * b - c


def main(n):
    s = 0
    for i in range(1, n + 1):
        s = s + triple(i, 2, 3)
    print(s)


main(int(sys.argv[1]) if len(sys.argv) > 1 else 1000000)
