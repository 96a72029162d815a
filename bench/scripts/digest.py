# md5 and gzip compression over a generated text of about N MB (default 100); see digest.kxs.
# Usage: digest.py MODE [N], MODE md5 or compress; digest.py write N FILE writes the text to FILE
# (for md5sum and gzip).
import hashlib
import struct
import sys
import time
import zlib


def text(n):
    base = "".join("line %d of the benchmark text, %d quick brown foxes\n" % (i, i * 7)
                   for i in range(1, 20001))
    return (base * n).encode()


def gzip_bytes(t):
    # The layout compress writes: a fixed header, raw deflate at level 6, CRC-32 and length.
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    body = c.compress(t) + c.flush()
    return (bytes([31, 139, 8, 0, 0, 0, 0, 0, 0, 3]) + body
            + struct.pack("<II", zlib.crc32(t), len(t) & 0xFFFFFFFF))


def main(mode, n):
    t = text(n)
    started = time.perf_counter()
    if mode == "md5":
        r = hashlib.md5(t).hexdigest()
    else:
        g = gzip_bytes(t)
    elapsed = time.perf_counter() - started
    if mode == "compress":
        r = hashlib.md5(zlib.decompress(g[10:-8], -15)).hexdigest()
    print("seconds", elapsed)
    print(r)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        with open(sys.argv[3], "wb") as f:
            f.write(text(int(sys.argv[2])))
    else:
        main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100)
