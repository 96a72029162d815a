#!/usr/bin/env python3
# Pillow's equivalents of bench_images_bench's resampling and rotation: a 4,000 x 3,000 RGBA
# picture reduced to half its size by the bicubic filter, and turned by 30 degrees with
# bilinear smoothing into the rectangle that holds it. Prints the least and the median
# processor time of 7 runs, in milliseconds (the machine is shared: wall time says little).
# Neither operation depends on the picture's content; the picture is a gradient with noise
# made by Pillow itself.
import statistics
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


p = picture()
timed("bicubic to half size", lambda: p.resize((W // 2, H // 2), Image.Resampling.BICUBIC))
timed("rotate 30, bilinear", lambda: p.rotate(30, Image.Resampling.BILINEAR, expand=True))
