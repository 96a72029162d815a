#!/usr/bin/env python3
# Pillow's equivalents of bench_images_bench's cases: PNG encoding of the 4,000 x 3,000 RGBA
# picture at Pillow's default settings (level 6, adaptive filters), GIF decoding of the 1,000 x
# 1,000 picture of 256 colours (to the palette indices, and on to 32-bit pixels as the engine's
# decoder delivers them), the picture reduced to half its size by the bicubic filter, and
# turned by 30 degrees with bilinear smoothing into the rectangle that holds it. Prints the
# least and the median processor time of 7 runs, in milliseconds (the machine is shared: wall
# time says little).
# Usage: images_pillow.py [DIR]. With DIR, the inputs are the files the benchmark program
# writes there (KX_IMAGES_WRITE=DIR bench_images_bench), so both sides code the same pixels;
# without it the PNG and GIF cases are left out and the picture is a gradient with noise made
# by Pillow itself (resampling and rotation do not depend on the content).
import io
import statistics
import sys
import time

from PIL import Image

W, H = 4000, 3000


def picture():
    noise = Image.effect_noise((W, H), 64)
    red = Image.linear_gradient("L").resize((W, H))
    green = red.transpose(Image.Transpose.ROTATE_90).resize((W, H))
    return Image.merge("RGBA", (red, green, noise, Image.new("L", (W, H), 255)))


def timed(name, work, runs=7):
    work()
    times = []
    for _ in range(runs):
        start = time.process_time()
        work()
        times.append((time.process_time() - start) * 1000)
    print(f"{name:<28} least {min(times):8.1f} ms   median {statistics.median(times):8.1f} ms")


def png_encode(p):
    out = io.BytesIO()
    p.save(out, "PNG")
    return out


def gif_decode(data, to_pixels):
    g = Image.open(io.BytesIO(data))
    g.load()
    return g.convert("RGBA") if to_pixels else g


if len(sys.argv) > 1:
    folder = sys.argv[1]
    with Image.open(folder + "/picture.png") as f:
        p = f.convert("RGBA")
    with open(folder + "/picture.gif", "rb") as f:
        gif = f.read()
    timed("PNG encode", lambda: png_encode(p), runs=5)
    timed("GIF decode (indices)", lambda: gif_decode(gif, False), runs=31)
    timed("GIF decode (to pixels)", lambda: gif_decode(gif, True), runs=31)
else:
    p = picture()
timed("bicubic to half size", lambda: p.resize((W // 2, H // 2), Image.Resampling.BICUBIC))
timed("rotate 30, bilinear", lambda: p.rotate(30, Image.Resampling.BILINEAR, expand=True))
