# Stack files as stackfile.kxs: N cards of 10 controls (kind, name, id, rectangle, short script,
# a tooltip for the buttons) as dicts, pickled to a file (save) or pickled, dropped and
# unpickled (load), the chosen step timed.
import os
import pickle
import sys
import tempfile
import time

KINDS = ["button"] * 4 + ["field"] * 3 + ["graphic"] * 2 + ["scrollbar"]


def build(n):
    cards = []
    for i in range(1, n + 1):
        controls = []
        for k in range(1, 11):
            m = (i - 1) * 10 + k
            c = {"kind": KINDS[k - 1], "name": "n%d" % m, "id": 1000 + m,
                 "rect": (k * 30, k * 20, k * 30 + 100, k * 20 + 20),
                 "script": "on mouseUp\nput %d\nend mouseUp" % m}
            if k <= 4:
                c["tooltip"] = "tip %d" % m
            controls.append(c)
        cards.append({"name": "c%d" % i, "id": 100000000 + i, "controls": controls})
    return {"name": "Bench", "cards": cards}


def main(mode, n):
    stack = build(n)
    fd, path = tempfile.mkstemp()
    os.close(fd)
    started = time.perf_counter()
    with open(path, "wb") as f:
        pickle.dump(stack, f, pickle.HIGHEST_PROTOCOL)
    saving = time.perf_counter() - started
    if mode == "save":
        print("seconds", saving)
    else:
        del stack
        started = time.perf_counter()
        with open(path, "rb") as f:
            stack = pickle.load(f)
        print("seconds", time.perf_counter() - started)
    os.unlink(path)
    cards = stack["cards"]
    last = cards[-1]["controls"][-1]
    rect = ",".join(str(v) for v in last["rect"])
    print(len(cards), sum(len(c["controls"]) for c in cards), last["name"], rect,
          len(last["script"].split("\n")))


main(sys.argv[1] if len(sys.argv) > 1 else "save", int(sys.argv[2]) if len(sys.argv) > 2 else 10000)
