# Text building: appends "x" N times (default 1,000,000), then prints the length.
import sys


def main(n):
    s = ""
    for _ in range(n):
        s += "x"
    print(len(s))


main(int(sys.argv[1]) if len(sys.argv) > 1 else 1000000)
