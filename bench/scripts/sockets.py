# The twin of sockets.kxs with asyncio: 200 clients each send 1 MB to an echoing server in the
# same event loop and read it back; prints the check and the time of the exchange.
import asyncio
import time


def block():
    b = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?"
    for _ in range(14):
        b = b + b[:60]
    return b[: 1048576 - 8].encode()


async def main(clients):
    data = block()

    async def echo(reader, writer):
        while True:
            d = await reader.read(65536)
            if not d:
                break
            writer.write(d)
            await writer.drain()
        writer.close()

    server = await asyncio.start_server(echo, "127.0.0.1", 0, backlog=256)
    port = server.sockets[0].getsockname()[1]
    started = time.perf_counter()

    async def client(i):
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        payload = b"%08d" % i + data
        writer.write(payload)
        back = await reader.readexactly(len(payload))
        writer.close()
        return back == payload

    oks = await asyncio.gather(*(client(i) for i in range(1, clients + 1)))
    elapsed = time.perf_counter() - started
    server.close()
    print("echoed:", len(oks), "wrong:", oks.count(False))
    print("seconds", round(elapsed, 3))


if __name__ == "__main__":
    asyncio.run(main(200))
