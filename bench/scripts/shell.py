# subprocess.run(["true"]) N times (default 1000); see shell.kxs.
import subprocess
import sys
import time

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
ok = 0
started = time.perf_counter()
for _ in range(n):
    if subprocess.run(["true"]).returncode == 0:
        ok += 1
print("seconds", time.perf_counter() - started)
print(ok)
