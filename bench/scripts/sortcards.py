# The twin of sortcards.kxs: N names made in the same scrambled order, sorted stably by their
# lower-cased text. Usage: sortcards.py [N].
import sys
import time

n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
cards = ["k%d" % ((i * 7919) % n) for i in range(1, n + 1)]
started = time.time()
cards.sort(key=lambda name: name.lower())
print("seconds", time.time() - started)
print(cards[0], cards[-1])
