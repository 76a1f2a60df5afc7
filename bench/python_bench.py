#!/usr/bin/python3
"""What the Python package costs beside bare ctypes and numpy.

    PYTHONPATH=build/default/pythonpath /usr/bin/python3 bench/python_bench.py [LIBRARY]

calls: each routine through the package beside the same routine called
    through a bare ctypes function with its types set, median of 7 runs of
    20,000 calls each, in ns a call; the goal is at most 1.5 times the bare
    call, or under 2 us.
history: a 20 kHz run of a 12-state plant with 4 inputs and 12 outputs (16
    signals) for ZELK_BENCH_HISTORY_SECONDS (default 10) through
    Engine.run, which fetches the history every 50 ms: the CPU time of the
    fetching thread (the run thread and the engine's writer are the
    engine's own) over the run's length, beside a numpy copy of the same
    rows. The goal: it keeps up with the engine's 2,000 rows a second
    using under 2 % of a core. Then the same run with every_step=True,
    whose every step comes from the IO log.
"""

import ctypes
import os
import statistics
import sys
import time
import timeit

import numpy as np

import zelk
from zelk import _records
from zelk.history import ROW_DTYPE

CALLS = 20000
REPEATS = 7


def per_call(statement):
    runs = timeit.repeat(statement, number=CALLS, repeat=REPEATS)
    return statistics.median(runs) / CALLS * 1e9


def bench_calls(engine, path):
    bare = ctypes.CDLL(path)
    for name, restype, argtypes in (("CallHasInfoMsgs", ctypes.c_uint8, []),
                                    ("CallHasIOMsgs", ctypes.c_uint8, []),
                                    ("CallIsReadyForExecution", ctypes.c_uint8, []),
                                    ("CallGetPlant", ctypes.c_uint8, [ctypes.POINTER(_records.StateSpacePlant)]),
                                    ("CallSetDiscretizationMethod", ctypes.c_uint8, [ctypes.c_int32])):
        getattr(bare, name).restype = restype
        getattr(bare, name).argtypes = argtypes
    engine.set_plant(zelk.tf([1], [0.1, 1]))
    rec = _records.StateSpacePlant()
    rows = [
        ("CallHasInfoMsgs", engine.has_info, bare.CallHasInfoMsgs),
        ("CallHasIOMsgs", engine.has_snapshot, bare.CallHasIOMsgs),
        ("CallIsReadyForExecution", engine.ready, bare.CallIsReadyForExecution),
        ("CallSetDiscretizationMethod", lambda: engine.set_discretization("bilinear"),
         lambda: bare.CallSetDiscretizationMethod(2)),
        ("CallGetPlant", lambda: engine.plant, lambda: bare.CallGetPlant(rec)),
    ]
    print(f"{'routine':30} {'package ns':>11} {'bare ns':>9} {'ratio':>6} {'extra ns':>9}")
    for name, wrapped, plain in rows:
        engine.fetch_info()  # the setter's messages would fill the queue
        package, anchor = per_call(wrapped), per_call(plain)
        print(f"{name:30} {package:11.0f} {anchor:9.0f} {package / anchor:6.2f} {package - anchor:9.0f}")


def sixteen_signals():
    rng = np.random.default_rng(7)
    A = -np.diag(rng.uniform(1, 20, 12))
    B = rng.uniform(-1, 1, (12, 4))
    C = np.eye(12)
    D = np.zeros((12, 4))
    return zelk.ss(A, B, C, D, frequency=20000)


def bench_history(engine, seconds):
    engine.set_plant(sixteen_signals())
    for k in range(4):
        engine.add_port(f"u{k + 1}", f"AI{k}", "input", analog=(-10, 10))
    for every_step in (False, True):
        cpu = time.thread_time()
        wall = time.monotonic()
        history = engine.run(seconds, every_step=every_step)
        cpu = time.thread_time() - cpu
        wall = time.monotonic() - wall
        label = "every step (IO log)" if every_step else "history extension"
        print(f"{label}: {len(history)} rows of {len(history.names)} signals in {seconds:g} s of run time "
              f"({wall:.2f} s wall): fetching thread {cpu * 1e3:.1f} ms CPU = {100 * cpu / seconds:.2f} % of a core")
        if not every_step:
            rows = np.zeros(len(history), dtype=ROW_DTYPE)
            copy = per_call_once(lambda: rows.copy())
            print(f"  anchor: numpy copy of the same {len(rows)} rows: {copy * 1e3:.2f} ms "
                  f"(the fetch costs {cpu / copy:.0f} times that, {cpu / len(history) * 1e6:.2f} us a row)")
    late = [text for text in engine.fetch_critical() if "late" in text]
    print("engine: " + ("; ".join(late) if late else "no late-step messages"))
    print("stop: " + "; ".join(t for t in engine.fetch_info() if t.startswith("Run stopped")))


def per_call_once(action):
    return statistics.median(timeit.repeat(action, number=20, repeat=REPEATS)) / 20


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else None
    seconds = float(os.environ.get("ZELK_BENCH_HISTORY_SECONDS", "10"))
    print(f"load average {os.getloadavg()[0]:.1f}")
    with zelk.Engine(path) as engine:
        bench_calls(engine, engine.path)
        engine.init()
        bench_history(engine, seconds)


if __name__ == "__main__":
    main()
