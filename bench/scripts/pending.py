# A time-ordered event queue: N calls (default 50,000) scheduled with a delay of 0 on a
# sched.scheduler, then run until every one has run; the call adds 1 to a global. Usage:
# pending.py [N]. Prints the seconds the queueing and draining took, then the count.
import sched
import sys
import time

count = 0


def tick():
    global count
    count += 1


n = int(sys.argv[1]) if len(sys.argv) > 1 else 50000
started = time.perf_counter()
queue = sched.scheduler(time.monotonic, time.sleep)
for _ in range(n):
    queue.enter(0, 1, tick)
queue.run()
print("seconds", time.perf_counter() - started)
print(count)
