# Message delivery: N (default 1,000,000) deliveries of a message whose handler adds 1 to a
# global. Usage: messages.py MODE [N], MODE one of plain (a function called by name), send (a
# method looked up by name on an object found by number) or library (a function found in the
# second of two modules' tables). Prints the seconds the deliveries took, then the count.
import sys
import time

count = 0


def m():
    global count
    count += 1


class Receiver:
    def m(self):
        global count
        count += 1


mode = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
objects = [Receiver()]
library = {"libm": m}
path = [{}, library]
started = time.perf_counter()
if mode == "plain":
    for _ in range(n):
        m()
elif mode == "send":
    for _ in range(n):
        getattr(objects[1 - 1], "m")()
elif mode == "library":
    for _ in range(n):
        for table in path:
            handler = table.get("libm")
            if handler is not None:
                handler()
                break
print("seconds", time.perf_counter() - started)
print(count)
