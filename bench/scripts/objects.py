# The life of objects: create N objects (default 100,000) on a list, then delete them all, the
# first each time. Usage: objects.py [N]. Prints the seconds the creating and deleting took,
# then the number made and the number left.
import collections
import sys
import time


class Button:
    def __init__(self, number):
        self.name = "New Button"
        self.id = number


n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
started = time.perf_counter()
card = collections.deque()
for i in range(n):
    card.append(Button(1003 + i))
made = len(card)
for _ in range(n):
    card.popleft()
print("seconds", time.perf_counter() - started)
print(made, len(card))
