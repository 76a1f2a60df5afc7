"""zelk-run: runs a plant headless, for CI and the terminal.

    zelk-run PLANT [--ports PRT] [--seconds S] [--method M] [--io-log FILE]
             [--device modbus --listen ADDR:PORT] [--library PATH]

Exit status: 0 after a run without critical messages (a stop by SIGINT or
SIGTERM included), 1 when any critical message came, the engine could not
be loaded or the messages could not be written, 2 on bad arguments.
"""

import argparse
import math
import os
import signal
import sys
import threading
import time

POLL_SECONDS = 0.1


class _Arguments(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, f"zelk-run: error: {message}\n")


def _seconds(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of seconds") from None
    if not math.isfinite(value) or value <= 0:
        raise argparse.ArgumentTypeError(f"{text!r} is not above 0")
    return value


def _listen(text):
    from .engine import check_listen

    try:
        return check_listen(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not ADDRESS:PORT (a dotted IPv4 address, a port 1 to 65535)") from None


def parser():
    p = _Arguments(
        prog="zelk-run",
        description="Load a plant into the engine, run it in real time and print the engine's messages as they come. "
                    "Exit status 0 after a clean run (also when stopped by SIGINT or SIGTERM), 1 when the engine "
                    "sent a critical message or could not be loaded, 2 on bad arguments.",
    )
    p.add_argument("plant", metavar="PLANT", help="the plant file to load (the engine's PLEXA-PLANT format)")
    p.add_argument("--ports", metavar="PRT", help="a port-mapping file to load after the plant")
    p.add_argument("--seconds", metavar="S", type=_seconds,
                   help="seconds of run time, then stop; without it the run goes on until SIGINT or SIGTERM")
    p.add_argument("--method", metavar="M", choices=("forward", "backward", "bilinear"),
                   help="discretization method: forward, backward or bilinear (the engine's default: bilinear)")
    p.add_argument("--io-log", metavar="FILE", help="write every step's inputs and outputs to FILE (CSV)")
    p.add_argument("--device", choices=("simdaq", "modbus"),
                   help="the simulated engine's device: simdaq (test signals, the default) or modbus (Modbus TCP)")
    p.add_argument("--listen", metavar="ADDR:PORT", type=_listen,
                   help="where the Modbus device listens (with --device modbus; the engine's default 127.0.0.1:1502)")
    p.add_argument("--library", metavar="PATH", help="the engine library to load instead of searching for it")
    return p


class _Console:
    """Prints messages as lines and, on a terminal only, one progress line under them."""

    def __init__(self, stop, out=sys.stdout, err=sys.stderr):
        self.stop = stop
        self.out, self.err = out, err
        self.tty = out.isatty()
        self.failed = None  # the stream and the error of a write that failed
        self._progress = False

    def _write(self, stream, text):
        """Writes and flushes; a failure stops the run, which cannot be watched any more."""
        if self.failed:
            return
        try:
            stream.write(text)
            stream.flush()
        except OSError as error:
            self.failed = ("standard output" if stream is self.out else "standard error", error)
            self.stop.set()
            # The interpreter's own flush at exit would fail again.
            os.dup2(os.open(os.devnull, os.O_WRONLY), stream.fileno())

    def _clear(self):
        if self._progress:
            self._write(self.out, "\r\033[K")
            self._progress = False

    def messages(self, engine):
        for text in engine.fetch_info():
            self._clear()
            self._write(self.out, f"info: {text}\n")
        for text in engine.fetch_critical():
            self._clear()
            self._write(self.err, f"critical: {text}\n")

    def progress(self, run_time, seconds):
        if not self.tty:
            return
        total = f" of {seconds:g} s" if seconds else " (Ctrl+C stops)"
        self._write(self.out, f"\r\033[Krun time {run_time:.1f} s{total}")
        self._progress = True

    def done(self):
        self._clear()


def main(argv=None):
    args = parser().parse_args(argv)
    if args.listen and args.device != "modbus":
        parser().error("--listen needs --device modbus")

    from . import Engine, LoadError, Refused

    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()

    previous = {s: signal.signal(s, on_signal) for s in (signal.SIGINT, signal.SIGTERM)}
    console = _Console(stop)
    try:
        engine = Engine(args.library, device=args.device, listen=args.listen)
        try:
            with engine:
                _run(engine, args, console, stop)
        except Refused:
            pass  # its reason is the critical message printed below
        console.messages(engine)
    except LoadError as error:
        console.done()
        print(f"zelk-run: {error}", file=sys.stderr)
        return 1
    finally:
        for s, handler in previous.items():
            signal.signal(s, handler)
    console.done()
    if console.failed:
        stream, error = console.failed
        if stream == "standard output":
            print(f"zelk-run: cannot write the engine's messages to {stream} ({error.strerror}); the run was stopped",
                  file=sys.stderr)
        return 1
    return 1 if engine.critical_seen else 0


def _run(engine, args, console, stop):
    console.messages(engine)
    engine.load_plant(args.plant)
    if args.ports:
        engine.load_ports(args.ports)
    if args.method:
        engine.set_discretization(args.method)
    if args.io_log:
        engine.enable_log("io", args.io_log)
    console.messages(engine)
    engine.start()
    started = time.monotonic()
    run_time = 0.0
    try:
        while not stop.is_set():
            stop.wait(POLL_SECONDS)
            snapshot = engine.snapshot()
            # The snapshot's time is the run's own; without snapshots (on
            # request only) the wall clock stands in.
            run_time = snapshot.time if snapshot is not None else max(run_time, time.monotonic() - started)
            console.messages(engine)
            if args.seconds is not None and run_time >= args.seconds:
                break
            console.progress(run_time, args.seconds)
    finally:
        engine.stop()
        console.messages(engine)
        if args.io_log:
            engine.disable_log("io")
        console.messages(engine)


if __name__ == "__main__":
    sys.exit(main())
