#!/usr/bin/python3
"""Time scipy.signal.dlsim on the step benchmarks' 12-state, 4-input,
12-output plant (bilinear at 1 kHz), for the comparison column of the
README's benchmark table.

The plant is drawn exactly as bench/run_bench.cpp's densePlant draws it:
std::mt19937 seeded with 7 and std::uniform_real_distribution(-1, 1),
which libstdc++ makes from two 32-bit outputs per value.

Needs Debian's python3-scipy (run with /usr/bin/python3). Prints the
median time per step over 5 repetitions of STEPS steps.
"""
import statistics
import sys
import time

import numpy as np
from scipy import signal

STEPS = 20000
REPETITIONS = 5


def uniform_draws():
    bits = np.random.MT19937()
    bits._legacy_seeding(7)  # init_genrand(7), as std::mt19937(7)
    while True:
        low, high = int(bits.random_raw()), int(bits.random_raw())
        yield -1.0 + 2.0 * ((low + high * 2.0**32) / 2.0**64)


def dense_plant():
    draw = uniform_draws()
    a, b, c, d = np.zeros((12, 12)), np.zeros((12, 4)), np.zeros((12, 12)), np.zeros((12, 4))
    for r in range(12):
        for col in range(12):
            a[r, col] = 0.1 * next(draw)
            c[r, col] = next(draw)
        a[r, r] -= 5.0
        for col in range(4):
            b[r, col] = next(draw)
            d[r, col] = next(draw)
    return a, b, c, d


def main():
    system = signal.cont2discrete(dense_plant(), 1.0 / 1000, method="bilinear")
    u = np.full((STEPS, 4), 0.5)
    u[1::2, 0] = -0.5
    times = []
    for _ in range(REPETITIONS):
        start = time.perf_counter()
        signal.dlsim(system, u)
        times.append((time.perf_counter() - start) / STEPS)
    median = statistics.median(times)
    print(f"dlsim 12x4x12 bilinear 1 kHz: {median * 1e9:.0f} ns per step "
          f"(median of {REPETITIONS} runs of {STEPS} steps)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
