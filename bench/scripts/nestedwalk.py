# Arrays passed to a recursive function, as nestedwalk.kxs: a nested dict of LEVELS levels
# (default 5), 8 keys each, its leaves summed WALKS times (default 10).
import sys
import time


def build(levels, first):
    if levels == 0:
        return first
    span = 8 ** (levels - 1)
    return {"k%d" % i: build(levels - 1, first + (i - 1) * span) for i in range(1, 9)}


def total(a):
    s = 0
    for k in a:
        if isinstance(a[k], dict):
            s += total(a[k])
        else:
            s += a[k]
    return s


levels = int(sys.argv[1]) if len(sys.argv) > 1 else 5
walks = int(sys.argv[2]) if len(sys.argv) > 2 else 10
tree = build(levels, 1)
started = time.process_time()
s = 0
for _ in range(walks):
    s += total(tree)
print("seconds %g" % (time.process_time() - started))
print(s)
