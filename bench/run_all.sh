#!/bin/sh
# Every benchmark with its anchor, in one sitting, then the README's
# benchmark table from what that sitting measured (bench/bench_table.py).
#
#     bench/run_all.sh [BUILD]        # BUILD: build/default unless given
#
# Needs a default build (cmake --build --preset default), Debian's
# python3-scipy and rt-tests (scripts/setup.sh installs both). The step and
# trend benchmarks are pinned to the last CPU; ZELK_BENCH_REPETITIONS (5)
# sets how often each short benchmark is repeated. About five minutes.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/default}
bin=$build/bin
python=/usr/bin/python3
reps=${ZELK_BENCH_REPETITIONS:-5}
out=$(mktemp -d /tmp/zelk-bench.XXXXXX)
# ZELK_BENCH_KEEP=1 keeps the raw output (its folder is printed at the end).
[ -n "${ZELK_BENCH_KEEP:-}" ] || trap 'rm -rf "$out"' EXIT
last_cpu=$(($(nproc) - 1))

for program in bench_run bench_trend bench_idle_memory bench_modbus bench_store_conversions bench_panel; do
    if [ ! -x "$bin/$program" ]; then
        echo "run_all.sh: $bin/$program is missing: build the default preset first" >&2
        exit 1
    fi
done

# The sitting: machine, load, and the processor's vector extensions.
echo "# Benchmarks of one sitting"
echo
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC'); commit $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "- machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) CPUs," \
     "$(uname -sr)$(grep -q hypervisor /proc/cpuinfo && echo ', virtual machine' || true)"
echo "- load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- CPU flags: $(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' | grep -E '^(sse4_2|avx|avx2|fma|avx512f|avx512dq|avx512vl|avx512bw)$' | tr '\n' ' ')"
echo "- /dev/cpu_dma_latency: $( [ -w /dev/cpu_dma_latency ] && echo writable || echo 'not writable (no wake-up latency hold)')"

# Each program's repetitions as JSON; the table is made from these alone.
bench() {
    name=$1
    shift
    "$@" --benchmark_out="$out/$name.json" --benchmark_out_format=json \
        >"$out/$name.log" 2>&1 || echo "run_all.sh: $name failed, see its output below" >&2
}
short="--benchmark_repetitions=$reps --benchmark_min_time=0.2"
bench step taskset -c "$last_cpu" "$bin/bench_run" --benchmark_filter='^BM_Step' $short
"$python" "$here/bench/dlsim_step.py" >"$out/dlsim.txt" 2>&1 || true
bench trend taskset -c "$last_cpu" "$bin/bench_trend" $short
bench lateness "$bin/bench_run" --benchmark_filter='^BM_WakeUpLateness/.*/spin:0(/|$)'
bench memory "$bin/bench_run" --benchmark_filter='^BM_LoggedRun'
bench idle_memory "$bin/bench_idle_memory"
bench modbus "$bin/bench_modbus"
[ -x "$bin/bench_fmu" ] && bench fmu taskset -c "$last_cpu" "$bin/bench_fmu" --benchmark_repetitions=3
bench store_conversions "$bin/bench_store_conversions" --benchmark_repetitions=3
bench panel "$bin/bench_panel" --benchmark_repetitions=3
if [ -d "$build/pythonpath" ]; then
    PYTHONPATH="$build/pythonpath" \
        "$python" "$here/bench/python_bench.py" >"$out/python.txt" 2>&1 || true
fi

echo "- load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
grep -h -m1 '^Run on' "$out/step.log" 2>/dev/null | sed 's/^/- benchmark library: /' || true
echo
"$python" "$here/bench/bench_table.py" "$out"
for log in "$out"/*.log; do
    if grep -q -i -E 'error|failed' "$log"; then
        echo
        echo "$(basename "$log" .log): $(grep -i -E -m3 'error|failed' "$log")"
    fi
done
[ -n "${ZELK_BENCH_KEEP:-}" ] && echo && echo "raw output: $out" || true
