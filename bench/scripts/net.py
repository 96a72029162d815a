# The twin of net.kxs with asyncio: a server that echoes and its clients in one event loop.
# Usage: net.py MODE N, MODE throughput (N blocks of 1 MB through one connection, each read back
# before the next is written) or connections (N clients at once, a line each, echoed).
import asyncio
import sys
import time


def block():
    b = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?"
    for _ in range(14):
        b = b + b[:60]
    return b[:1048576].encode()


async def main(mode, n):
    data = block()
    served = []
    everyone = asyncio.Event()

    async def echo(reader, writer):
        if mode == "throughput":
            while True:
                d = await reader.read(65536)
                if not d:
                    break
                writer.write(d)
                await writer.drain()
        else:
            writer.write(await reader.readline())
            await writer.drain()
        writer.close()
        served.append(1)
        if len(served) == (1 if mode == "throughput" else n):
            everyone.set()

    server = await asyncio.start_server(echo, "127.0.0.1", 0, backlog=128)
    port = server.sockets[0].getsockname()[1]
    started = time.perf_counter()
    bad = 0
    if mode == "throughput":
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        for _ in range(n):
            writer.write(data)
            if await reader.readexactly(len(data)) != data:
                bad += 1
        writer.close()
        result = "%d MB echoed, wrong: %d" % (n, bad)
    else:
        async def client(i):
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            line = ("hello from 127.0.0.1:%d|%d\n" % (port, i)).encode()
            writer.write(line)
            ok = await reader.readline() == line
            writer.close()
            return ok
        oks = await asyncio.gather(*(client(i) for i in range(1, n + 1)))
        bad = oks.count(False)
        result = "%d connections served, wrong: %d" % (n, bad)
    elapsed = time.perf_counter() - started
    await everyone.wait()
    server.close()
    await server.wait_closed()
    print("seconds", elapsed)
    print(result)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2])))
