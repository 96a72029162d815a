# The twin of navigation.kxs: a ring of N cards, each closed and the next opened N times from
# the first. Usage: navigation.py [N]. Prints the seconds the going took, then the name of the
# card it ended on.
import sys
import time


class Card:
    __slots__ = ("name", "next", "opened")

    def __init__(self, name):
        self.name = name
        self.next = None
        self.opened = False


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    cards = [Card("first" if i == 0 else "") for i in range(n)]
    for a, b in zip(cards, cards[1:] + cards[:1]):
        a.next = b
    current = cards[0]
    current.opened = True
    started = time.perf_counter()
    for _ in range(n):
        current.opened = False
        current = current.next
        current.opened = True
    print("seconds", time.perf_counter() - started)
    print(current.name)


main()
