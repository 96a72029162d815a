# Stack files as stacks.kxs: N records of a card with one named button (script, tooltip),
# pickled to a file and read back.
import os
import pickle
import sys
import tempfile
import time


def main(n):
    cards = [{"name": "c%d" % i, "controls": [{"name": "b%d" % i, "tooltip": "tip %d" % i,
              "script": "on mouseUp\nput %d\nend mouseUp" % i}]} for i in range(1, n + 1)]
    fd, path = tempfile.mkstemp()
    os.close(fd)
    started = time.perf_counter()
    with open(path, "wb") as f:
        pickle.dump({"name": "Bench", "cards": cards}, f)
    del cards
    with open(path, "rb") as f:
        stack = pickle.load(f)
    tip = stack["cards"][n - 1]["controls"][0]["tooltip"]
    print("seconds", time.perf_counter() - started)
    os.unlink(path)
    print(len(stack["cards"]), tip)


main(int(sys.argv[1]) if len(sys.argv) > 1 else 10000)
