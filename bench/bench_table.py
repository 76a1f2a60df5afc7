#!/usr/bin/python3
"""The README's benchmark table from one sitting of bench/run_all.sh.

    /usr/bin/python3 bench/bench_table.py FOLDER

FOLDER holds what run_all.sh wrote: one Google Benchmark JSON file per
program (NAME.json), the output of bench/dlsim_step.py (dlsim.txt) and of
bench/python_bench.py (python.txt). Every figure names the benchmark it
comes from; a figure with repetitions is given as its median and, in
brackets, the lowest and highest repetition; each anchor comes from the
same sitting. Times are the benchmark thread's CPU time.
"""

import json
import os
import re
import statistics
import sys


class Runs:
    """The repetitions of every benchmark of one program, by run name."""

    def __init__(self, path):
        self.runs = {}
        if not os.path.exists(path):
            return
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            return  # the program failed: its rows say "not run"
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            # Fixed iterations and the time kind are part of a run's name; the table goes by the rest.
            name = re.sub(r"/(iterations:\d+|real_time|manual_time|process_time)", "", b.get("run_name", b["name"]))
            self.runs.setdefault(name, []).append(b)

    def has(self, name):
        return name in self.runs

    def values(self, name, key):
        return [float(r[key]) for r in self.runs.get(name, []) if key in r]

    def time_ns(self, name):
        # The thread's CPU time: what the code costs, without the moments a
        # busy machine gave its CPU to something else (the same as the
        # wall time on a quiet one).
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
        return [float(r["cpu_time"]) * scale[r.get("time_unit", "ns")] for r in self.runs.get(name, [])]


def spread(values, unit="", digits=1):
    """Median (lowest–highest) of the repetitions, or the one value."""
    if not values:
        return "not run"
    fmt = f"{{:,.{digits}f}}"
    median = fmt.format(statistics.median(values))
    if len(values) == 1:
        return median + unit
    return f"{median}{unit} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def med(values):
    return statistics.median(values) if values else float("nan")


def verdict(ok):
    return "met" if ok else "not met"


ROWS = []


def row(benchmark, what, figure, anchor, goal):
    ROWS.append((benchmark, what, figure, anchor, goal))


def step_rows(run, dlsim_ns):
    builds = [n for n in run.runs if n.startswith("BM_StepPlant12x4x12/")]  # widest first, as registered
    goals = {"AVX-512": 16.0, "AVX2+FMA": 20.0}
    for name in builds:
        build = name.split("/", 1)[1]
        ns = run.time_ns(name)
        cycles = run.values(name, "cycles")
        anchor = "no dlsim figure"
        times = None
        if dlsim_ns:
            times = dlsim_ns / med(ns)
            anchor = f"`bench/dlsim_step.py` (`scipy.signal.dlsim`): {dlsim_ns:,.0f} ns a step, {times:,.0f} times slower"
        goal = "—"
        if build in goals:
            ok = med(ns) <= goals[build] and (build != "AVX-512" or (times or 0) > 300)
            goal = f"at most {goals[build]:g} ns" + (", over 300 times dlsim" if build == "AVX-512" else "")
            goal += f": {verdict(ok)}"
        allocs = run.values(name, "allocs_per_step")
        row(f"`bench_run` `{name}`",
            f"one linear step, dense 12 states, 4 inputs, 12 outputs, bilinear at 1 kHz, no clock, {build} kernels",
            f"{spread(ns, ' ns')}, {spread(cycles, ' cycles', 0)}; {med(allocs) if allocs else 0:g} allocations a step",
            anchor, goal)
    sizes, worst = [], 0.0
    for n in range(1, 13):
        plant, loop = run.time_ns(f"BM_StepPlantStates/{n}"), run.time_ns(f"BM_StepSizedLoop/{n}")
        if plant and loop:
            ratio = med(plant) / med(loop)
            worst = max(worst, ratio)
            sizes.append((n, med(plant), med(loop), ratio, med(run.values(f"BM_StepPlantStates/{n}", "cycles"))))
    if sizes:
        row("`bench_run` `BM_StepPlantStates/N`",
            "the same plant cut to N states (4 inputs, 12 outputs), the kernels setup picks",
            "; ".join(f"{n}: {p:.1f} ns ({c:.0f} cycles)" for n, p, _, _, c in sizes),
            "`BM_StepSizedLoop/N`, a plain loop whose sizes the compiler knows: "
            + "; ".join(f"{n}: {l:.1f} ns ({r:.2f})" for n, _, l, r, _ in sizes),
            f"at most 1.3 times the sized loop at every N: {verdict(worst <= 1.3)} (at most {worst:.2f})")
    sub, normal = run.time_ns("BM_StepPlantSubnormal"), run.time_ns("BM_StepPlantNormalInputs")
    if sub:
        met = run.values("BM_StepPlantSubnormal", "steps_met_subnormal")
        steps = run.values("BM_StepPlantSubnormal", "steps")
        ratio = med(sub) / med(normal) if normal else float("nan")
        row("`bench_run` `BM_StepPlantSubnormal`",
            "the dense plant stepped with inputs below the normal range at every step",
            f"{spread(sub, ' ns')}; steps that met a subnormal value: {sum(met):,.0f} of {sum(steps):,.0f}",
            f"`BM_StepPlantNormalInputs`, the same loop with normal inputs: {spread(normal, ' ns')} ({ratio:.2f})",
            f"no slower than the normal case: {verdict(med(sub) <= max(normal or [0]))}")


def lateness_rows(run):
    def find(hz, beside, hold):
        for name in run.runs:
            if re.match(rf"BM_WakeUpLateness/hz:{hz}/spin:0/beside:{beside}/hold:{hold}(/|$)", name):
                return name
        return None

    for hz in (1000, 20000):
        names = {(b, h): find(hz, b, h) for b in (0, 1) for h in (1, 0)}
        if not any(names.values()):
            continue
        v = lambda key, b, h: run.values(names[(b, h)], key) if names[(b, h)] else []

        def engine(b, h):
            return (f"p99 {spread(v('p99_us', b, h), ' µs', 0)}, late by a period {spread(v('wakes_late_by_period', b, h), '', 0)}, "
                    f"{spread(v('cpu_pct', b, h), ' %', 2)} of a core")

        held = med(v("held", 0, 1)) == 1
        figure = (f"alone, {'held' if held else 'hold refused'}: {engine(0, 1)}; alone, not held: {engine(0, 0)}; "
                  f"beside cyclictest, both holding: {engine(1, 1)}; beside cyclictest, neither: {engine(1, 0)}")
        ct = lambda key, h: v(key, 1, h)
        anchor = (f"cyclictest beside the run, holding it: p99 {spread(ct('ct_p99_us', 1), ' µs', 0)}, late by a period "
                  f"{spread(ct('ct_late_by_period', 1), '', 0)}, its thread {spread(ct('ct_cpu_pct', 1), ' %', 2)}; "
                  f"with --laptop: p99 {spread(ct('ct_p99_us', 0), ' µs', 0)}, late {spread(ct('ct_late_by_period', 0), '', 0)}, "
                  f"{spread(ct('ct_cpu_pct', 0), ' %', 2)}")
        p99, late, cpu = med(v("p99_us", 0, 1)), med(v("wakes_late_by_period", 0, 1)), med(v("cpu_pct", 0, 1))
        ct_p99, ct_late, ct_cpu = med(ct("ct_p99_us", 1)), med(ct("ct_late_by_period", 1)), med(ct("ct_cpu_pct", 1))
        checks = [p99 <= 1.2 * ct_p99, late <= ct_late, cpu <= 1.1 * ct_cpu]
        goal = (f"alone with the hold: p99 at most 1.2 × cyclictest's ({p99 / ct_p99:.2f}), no more late by a period "
                f"({late:.0f} vs {ct_late:.0f}), CPU at most 1.1 × cyclictest's thread ({cpu / ct_cpu:.2f}): "
                f"{verdict(all(checks))}") if ct_p99 == ct_p99 and ct_p99 > 0 and ct_cpu > 0 else "cyclictest not run"
        row(f"`bench_run` `BM_WakeUpLateness/hz:{hz}/spin:0`",
            f"a {hz} Hz run for 10 s, alone and beside cyclictest at the same interval, with the hold of the wake-up latency and without",
            figure, anchor, goal)


def memory_rows(run):
    name = "BM_LoggedRun20kHz"
    if run.has(name):
        r = lambda key: run.values(name, key)
        row(f"`bench_run` `{name}`", "a logged 20 kHz run: every step a row of the IO log",
            f"rows {spread(r('rows'), '', 0)} of steps {spread(r('steps'), '', 0)}, lost {spread(r('lost_rows'), '', 0)}; "
            f"RSS growth during the run {spread(r('rss_growth_kB'), ' kB', 0)}", "—", "no row lost; memory flat")
    name = next((n for n in run.runs if n.startswith("BM_LoggedRunsMemory")), None)
    if name:
        r = lambda key: run.values(name, key)
        growth = med(r("rss_growth_kB"))
        row(f"`bench_run` `BM_LoggedRunsMemory`",
            f"{med(r('runs')):,.0f} short logged 20 kHz runs in one process, one after another",
            f"RSS after them {spread(r('rss_after_kB'), ' kB', 0)}: {growth:+,.0f} kB; rows lost {spread(r('lost_rows'), '', 0)}",
            f"RSS before them (after one run without the log) {spread(r('rss_before_kB'), ' kB', 0)}; a fresh runner "
            f"{spread(r('rss_fresh_kB'), ' kB', 0)}; during a run up to {spread(r('rss_peak_kB'), ' kB', 0)}",
            f"within 1 MB: {verdict(abs(growth) <= 1024)}")


def trend_rows(run):
    redraw, fill = run.time_ns("TrendRedraw16x100k"), run.time_ns("TrendRedrawAnchorFill")
    if redraw:
        row("`bench_trend` `TrendRedraw16x100k`",
            "one redraw of a 1200 × 600 trend plot, 16 signals × 100,000 points all in view",
            spread([t / 1e6 for t in redraw], " ms", 2),
            f"`TrendRedrawAnchorFill`, the same area filled: {spread([t / 1e6 for t in fill], ' ms', 3)}",
            f"at most 2 ms: {verdict(med(redraw) <= 2e6)}")
    for share, what in ((100, "a tenth"), (10, "a hundredth")):
        zoomed = run.time_ns(f"TrendRedrawZoomed16x100k/{share}")
        if zoomed:
            row(f"`bench_trend` `TrendRedrawZoomed16x100k/{share}`",
                f"the same redraw zoomed to {what} of the span, panned a little each time",
                spread([t / 1e6 for t in zoomed], " ms", 2),
                f"`TrendRedrawAnchorFill`: {spread([t / 1e6 for t in fill], ' ms', 3)}",
                f"at most 2 ms: {verdict(med(zoomed) <= 2e6)}")
    dec = run.time_ns("TrendDecimate16x100k")
    if dec:
        row("`bench_trend` `TrendDecimate16x100k`", "the redraw's min/max per column alone",
            spread([t / 1e6 for t in dec], " ms", 2), "—", "—")
    append, copy = run.time_ns("TrendAppendSnapshot"), run.time_ns("TrendAppendAnchorCopy")
    if append:
        row("`bench_trend` `TrendAppendSnapshot`", "one snapshot into a full trend store", spread(append, " ns", 0),
            f"`TrendAppendAnchorCopy`, the record copied into a ring: {spread(copy, ' ns', 1)}",
            f"under 5 µs: {verdict(med(append) < 5000)}")


def idle_rows(run):
    name = "BM_IdlePanelBesideBareWindow"
    if run.has(name):
        r = lambda key: run.values(name, key)
        ratio = med(r("panel_vs_bare"))
        row(f"`bench_idle_memory` `{name}`", "resident memory of the idle panel, engine loaded, offscreen",
            spread(r("panel_rss_kB"), " kB", 0),
            f"a bare `QWidget`: {spread(r('bare_window_rss_kB'), ' kB', 0)} ({ratio:.2f}); with one `QLabel`: "
            f"{spread(r('label_window_rss_kB'), ' kB', 0)} ({med(r('panel_vs_label')):.2f})",
            f"at most 1.2 × the bare window: {verdict(ratio <= 1.2)}")


def modbus_rows(run):
    for hz in (1000, 20000):
        name = f"BM_RoundTrip/{hz}"
        if run.has(name):
            r = lambda key: run.values(name, key)
            row(f"`bench_modbus` `{name}`", f"{hz} Hz run, 8 clients polling: write → plant, step → readable",
                f"write → plant p50 {spread(r('write_to_plant_us_p50'), ' µs', 0)}, at most "
                f"{spread(r('write_to_plant_steps_max'), '', 0)} steps; step → readable p50 "
                f"{spread(r('step_to_read_us_p50'), ' µs', 0)}; overruns {spread(r('overruns'), '', 0)}",
                f"overruns of the same run without clients: {spread(r('overruns_no_clients'), '', 0)}",
                "at most one step; no more overruns than without clients")
    for arg, what in ((0, "8 clients reading the 20 input registers"), (1, "8 clients writing one float")):
        name = f"BM_RequestsPerSecond/{arg}"
        if run.has(name):
            r = lambda key: run.values(name, key)
            ratio = med(r("vs_bare"))
            row(f"`bench_modbus` `{name}`", what + ", a 1 kHz run going", spread(r("requests_per_s"), " /s", 0),
                f"a bare libmodbus server from a static map: {spread(r('bare_libmodbus_per_s'), ' /s', 0)} ({ratio:.2f})",
                f"at least 0.8 of the bare server: {verdict(ratio >= 0.8)}")


def fmu_rows(run):
    for fmi in (2, 3):
        for me, kind, bare in ((0, "co-simulation: its DoStep, then its outputs read", "BM_FmuBareDoStep"),
                               (1, "model exchange by forward Euler: derivatives, time, states, outputs", "BM_FmuBareEulerStep")):
            name = f"BM_FmuEngineStep/fmi:{fmi}/me:{me}"
            if not run.has(name):
                continue
            step, anchor = run.time_ns(name), run.time_ns(f"{bare}/fmi:{fmi}/outputs:1")
            row(f"`bench_fmu` `{name}`", f"one step of the Reference FMU VanDerPol (FMI {fmi}.0) as the engine's plant, {kind}",
                spread(step, " ns"),
                f"`{bare}/fmi:{fmi}/outputs:1`, the same calls in a bare loop: {spread(anchor, ' ns')} "
                f"({med(step) / med(anchor):.2f})" if anchor else "—", "—")
    if run.has("BM_LinearStep2States"):
        row("`bench_fmu` `BM_LinearStep2States`", "the engine's own linear plant of 2 states (the oscillator linearised)",
            spread(run.time_ns("BM_LinearStep2States"), " ns"), "—", "—")
    for fmi in (2, 3):
        name = f"BM_FmuLoad/{fmi}"
        if run.has(name):
            row(f"`bench_fmu` `{name}`", f"loading VanDerPol (FMI {fmi}.0): unpack, read, load, instantiate, linearise, unload",
                spread([t / 1e6 for t in run.time_ns(name)], " ms", 2), "—", "—")


def plain_rows(run, program, what):
    for name in run.runs:
        ns = run.time_ns(name)
        scale, unit = (1.0, " ns") if med(ns) < 1e4 else (1e3, " µs") if med(ns) < 1e7 else (1e6, " ms")
        row(f"`{program}` `{name}`", what, spread([t / scale for t in ns], unit, 0 if scale == 1.0 else 1), "—", "—")


def python_rows(text):
    calls = re.findall(r"^(Call\w+)\s+(\d+)\s+(\d+)\s+([\d.]+)", text, re.M)
    if calls:
        worst = max(float(c[3]) for c in calls)
        row("`bench/python_bench.py` calls", "one routine through the Python package, median of 7 × 20,000 calls",
            "; ".join(f"{n} {p} ns" for n, p, _, _ in calls),
            "the same routine through bare ctypes: " + "; ".join(f"{b} ns ({r})" for _, _, b, r in calls),
            f"at most 1.5 × the bare call or under 2 µs: {verdict(all(float(r) <= 1.5 or int(p) < 2000 for _, p, _, r in calls))} (at most {worst:.2f})")
    for label, cpu in re.findall(r"^(history extension|every step \(IO log\)): .*= ([\d.]+) % of a core", text, re.M):
        row(f"`bench/python_bench.py` {label}", "a 20 kHz run, 16 signals, through `Engine.run`: the fetching thread's CPU",
            f"{cpu} % of a core", "—", f"under 2 % of a core: {verdict(float(cpu) < 2)}")


def main():
    folder = sys.argv[1]
    load = lambda name: Runs(os.path.join(folder, name + ".json"))
    text = lambda name: open(os.path.join(folder, name), encoding="utf-8").read() \
        if os.path.exists(os.path.join(folder, name)) else ""
    m = re.search(r"(\d+) ns per step", text("dlsim.txt"))
    dlsim_ns = float(m.group(1)) if m else None
    step = load("step")
    step_rows(step, dlsim_ns)
    lateness_rows(load("lateness"))
    memory_rows(load("memory"))
    trend_rows(load("trend"))
    idle_rows(load("idle_memory"))
    modbus_rows(load("modbus"))
    fmu_rows(load("fmu"))
    plain_rows(load("store_conversions"), "bench_store_conversions", "a conversion of the largest plants the store takes")
    plain_rows(load("panel"), "bench_panel", "the panel's number text and windows")
    python_rows(text("python.txt"))
    print("| benchmark | what | figure | anchor (same run) | goal |")
    print("|---|---|---|---|---|")
    for r in ROWS:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
