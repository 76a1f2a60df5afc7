"""The engine as a Python object: one per process, a context manager."""

import ctypes
import os
import re
import shutil
import tempfile
import time
from dataclasses import dataclass

import numpy as np

from . import _library, _records
from .history import ROW_DTYPE, History, _names
from .plants import (
    StateSpace,
    check_flag,
    check_name,
    check_path,
    check_real,
    check_reals,
    check_whole,
    clamp_count,
    read_name,
    record_of,
    write_name,
)

_C = _records.CONSTANTS

DISCRETIZATION = {"forward": _C["Forward"], "backward": _C["Backward"], "bilinear": _C["Bilinear"]}
IO_UPDATE = {"all": _C["PushAll"], "periodic": _C["PushPeriodic"], "request": _C["RequestOnly"]}
DIRECTIONS = {_C["Input"]: "input", _C["Output"]: "output", _C["Bidirectional"]: "bidirectional"}
DEVICES = ("simdaq", "modbus")
LOGS = ("info", "critical", "io")
TEST_SIGNALS = {spec["name"]: spec for spec in _records.LAYOUT["test_signal_kinds"]}
_LISTEN = re.compile(r"^(\d{1,3}(?:\.\d{1,3}){3}):(\d{1,5})$")

# How often run() asks for the rows of the steps since its last call: the
# engine's ring holds 8,192 rows, four seconds at its 2,000 rows a second.
POLL_SECONDS = 0.05
HISTORY_CHUNK = 8192


class Refused(Exception):
    """The engine refused a routine; `reason` is its newest critical message."""

    __module__ = "zelk"  # reported as zelk.Refused, as scripts name it

    def __init__(self, routine, reason):
        super().__init__(routine, reason)
        self.routine = routine
        self.reason = reason

    def __str__(self):
        return f"{self.routine} refused: {self.reason}"


@dataclass(frozen=True)
class PseudoPort:
    """A pseudo port as the engine reports it; `analog` or `bits` is (min, max)."""

    name: str
    physical: str
    direction: str
    analog: tuple = None
    bits: tuple = None


@dataclass(frozen=True)
class AnalogPort:
    name: str
    direction: str
    period_ms: int
    min_voltage: float
    max_voltage: float


@dataclass(frozen=True)
class DigitalPort:
    name: str
    direction: str
    period_ms: int
    width_bits: int


@dataclass(frozen=True)
class PhysicalPorts:
    device: str
    analog: tuple
    digital: tuple


class Sample(dict):
    """The newest values of a run by name, with its run time in seconds."""

    def __init__(self, time_s, values):
        super().__init__(values)
        self.time = time_s


def check_listen(listen):
    """ADDRESS:PORT for the Modbus device: a dotted IPv4 address and a port 1 to 65535."""
    match = _LISTEN.match(listen) if isinstance(listen, str) else None
    if not match or any(int(part) > 255 for part in match.group(1).split(".")) or not 1 <= int(match.group(2)) <= 65535:
        raise ValueError(f"listen: {listen!r} is not ADDRESS:PORT (a dotted IPv4 address, a port from 1 to 65535)")
    return listen


def _choice(value, table, argument):
    if not isinstance(value, str) or value not in table:
        raise ValueError(f"{argument}: {value!r} is none of {', '.join(map(repr, table))}")
    return table[value] if isinstance(table, dict) else value


class Engine:
    """The engine library, opened on entry and terminated on exit.

        with zelk.Engine() as engine:
            engine.set_plant(zelk.tf([1], [1, 1]))
            history = engine.run(2.0)

    `library` names the library file; without it the library is looked for
    as ``zelk._library`` describes. `device` ("simdaq" or "modbus") and
    `listen` ("ADDRESS:PORT") choose the simulated engine's device; they are
    handed over in its environment for the one call of InitDll. The library
    holds one state per process, so only one Engine may be open at a time.
    """

    _open = None

    def __init__(self, library=None, *, device=None, listen=None):
        if device is not None:
            _choice(device, DEVICES, "device")
        if listen is not None:
            check_listen(listen)
            if device != "modbus":
                raise ValueError("listen: an address is for device='modbus' only")
        self.path = _library.find(library)
        self.device = device
        self.listen = listen
        self._lib = None
        self._info = []
        self._critical = []
        self.critical_seen = []
        self._temp = None

    # ---- lifetime -------------------------------------------------------------

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def open(self):
        """Loads the library and calls InitDll (with the device's environment)."""
        if Engine._open is not None:
            raise RuntimeError(
                f"an engine is already open in this process ({Engine._open.path}): the library holds one state; "
                "close that one first"
            )
        lib = _library.load(self.path)
        Engine._open = self
        self._lib = lib
        try:
            self.init()
        except BaseException:
            self.close()
            raise

    def init(self):
        """InitDll: resets the whole engine and chooses its device."""
        lib = self._live()
        overrides = {}
        if self.device is not None:
            overrides["PLEXA_DEVICE"] = self.device
        if self.listen is not None:
            overrides["PLEXA_MODBUS_LISTEN"] = self.listen
        saved = {name: os.environ.get(name) for name in overrides}
        os.environ.update(overrides)
        try:
            lib.InitDll()
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
        before = len(self._critical)
        self._drain()
        if self.device is not None and len(self._critical) > before:
            raise Refused("InitDll", self._critical[-1])

    def close(self):
        """CallStopExecution and CallTerminate; the engine object is done."""
        if self._lib is None:
            return
        try:
            self._lib.CallStopExecution()
            self._lib.CallTerminate()
            self._drain()
        finally:
            self._lib = None
            if Engine._open is self:
                Engine._open = None
            self._drop_temp()

    @property
    def closed(self):
        return self._lib is None

    def terminate(self):
        """CallTerminate: stops the run and closes every log."""
        self._live().CallTerminate()

    def clean_up(self):
        """CleanUpDll: the library's own end (the simulated engine closes its Modbus server)."""
        self._live().CleanUpDll()

    @property
    def library(self):
        """The loaded routines as ctypes functions (``engine.library.CallGetPlant``)."""
        return self._live()

    @property
    def has_history_extension(self):
        return self._live().CallFetchIOHistory is not None

    # ---- calls and refusals ------------------------------------------------------

    def _live(self):
        if self._lib is None:
            raise RuntimeError("the engine is not open (use it inside `with zelk.Engine() as engine:`)")
        return self._lib

    def _drain(self):
        """Moves every waiting info and critical message into the buffers."""
        lib = self._lib
        message = _records.LogMessage()
        for has, fetch, into in ((lib.CallHasInfoMsgs, lib.CallFetchInfoMsg, self._info),
                                 (lib.CallHasCriticalMsgs, lib.CallFetchCriticalMsg, self._critical)):
            more = bool(has())
            while more:
                more = bool(fetch(message))
                text = message.MsgText.decode("latin-1")
                if text:
                    into.append(text)
                    if into is self._critical:
                        self.critical_seen.append(text)

    def _reason(self):
        self._drain()
        return self._critical[-1] if self._critical else "the engine gave no reason"

    def _call(self, routine, *args):
        """Calls a routine that answers one byte; zero raises Refused."""
        if not getattr(self._live(), routine)(*args):
            raise Refused(routine, self._reason())

    def _call_void(self, routine, *args):
        """Calls a routine without a result; a critical message it posts is its refusal."""
        lib = self._live()
        self._drain()
        before = len(self._critical)
        getattr(lib, routine)(*args)
        self._drain()
        if len(self._critical) > before:
            raise Refused(routine, self._critical[-1])

    # ---- plant --------------------------------------------------------------------

    def set_plant(self, plant):
        """Hands a plant of zelk.ss, tf, zpk, tf_matrix, zpk_matrix or nonlinear to the engine."""
        rec = record_of(plant)
        self._call(plant.routine, rec)

    @property
    def plant(self):
        """The engine's plant in state-space form (CallGetPlant), or None without one."""
        rec = _records.StateSpacePlant()
        self._call("CallGetPlant", rec)
        if rec.NumInputs <= 0 and rec.NumOutputs <= 0:
            return None
        return StateSpace.from_record(rec)

    def load_plant(self, path):
        self._call("CallLoadPlant", check_path(path, "path"))

    def save_plant(self, path):
        self._call("CallSavePlant", check_path(path, "path"))

    def clear_plant(self):
        self._call("CallClearPlant")

    # ---- settings -----------------------------------------------------------------

    def set_initial_conditions(self, values):
        """The initial state, up to 12 values (the rest are 0)."""
        values = check_reals(values, "values", 1)
        if len(values) > _C["MaxInitialConditions"]:
            raise ValueError(f"values: {len(values)} values, at most {_C['MaxInitialConditions']}")
        array = _records.InitialConditions(*values)
        self._call("CallSetInitialConditions", array)

    def set_discretization(self, method):
        """"forward", "backward" or "bilinear"."""
        self._call("CallSetDiscretizationMethod", _choice(method, DISCRETIZATION, "method"))

    def set_io_update(self, method, period_ms=None):
        """"all" (every step), "periodic" (every `period_ms`) or "request" (on request only)."""
        code = _choice(method, IO_UPDATE, "method")
        if method == "periodic":
            if period_ms is None:
                raise ValueError("period_ms: the periodic method needs a period")
            period = check_whole(period_ms, "period_ms")
        else:
            if period_ms is not None:
                raise ValueError(f"period_ms: only the periodic method takes a period, not {method!r}")
            period = 0
        self._call("CallSetIOUpdateMethod", code, period)

    # ---- ports ----------------------------------------------------------------------

    def add_port(self, name, physical, direction, *, analog=None, bits=None):
        """Ties pseudo port `name` to a physical port, over a voltage range or a bit range.

        `direction` is "input" or "output"; give `analog=(min, max)` in volts
        or `bits=(first, last)`.
        """
        spec = _records.PseudoPortSpec()
        write_name(spec.Name, check_name(name, "name"))
        write_name(spec.PhyPortName, check_name(physical, "physical"))
        spec.IsInput = {"input": 1, "output": 0}[_choice(direction, ("input", "output"), "direction")]
        if (analog is None) == (bits is None):
            raise ValueError("analog, bits: give exactly one of analog=(min, max) and bits=(first, last)")
        pair, argument = (analog, "analog") if analog is not None else (bits, "bits")
        if not isinstance(pair, (tuple, list)) or len(pair) != 2:
            raise ValueError(f"{argument}: a (min, max) pair is needed")
        if analog is not None:
            spec.AnalogMin, spec.AnalogMax = (check_real(v, argument) for v in pair)
        else:
            spec.IsBinary = 1
            spec.BinaryMin, spec.BinaryMax = (check_whole(v, argument) for v in pair)
        self._call("CallAddPort", spec)

    def remove_port(self, name):
        self._call("CallRemovePort", check_name(name, "name"))

    def clear_ports(self):
        self._call("CallClearPorts")

    @property
    def ports(self):
        """The pseudo ports (CallGetPorts), in the engine's order."""
        table = _records.PseudoPortTable()
        self._call("CallGetPorts", table)
        out = []
        for k in range(clamp_count(table.PortCount, _C["MaxPorts"])):
            spec = table.Ports[k]
            direction = "input" if spec.IsInput else "output"
            if spec.IsBinary:
                out.append(PseudoPort(read_name(spec.Name), read_name(spec.PhyPortName), direction,
                                      bits=(int(spec.BinaryMin), int(spec.BinaryMax))))
            else:
                out.append(PseudoPort(read_name(spec.Name), read_name(spec.PhyPortName), direction,
                                      analog=(float(spec.AnalogMin), float(spec.AnalogMax))))
        return out

    def load_ports(self, path):
        self._call("CallLoadPorts", check_path(path, "path"))

    def save_ports(self, path):
        self._call("CallSavePorts", check_path(path, "path"))

    @property
    def physical_ports(self):
        """The device's name and ports (CallGetPhysicalPortInfo), analog ones first."""
        info = _records.PhysicalPortInfo()
        self._call("CallGetPhysicalPortInfo", info)
        direction = lambda code: DIRECTIONS.get(code, "")  # noqa: E731
        analog = tuple(
            AnalogPort(read_name(p.Name), direction(p.Direction), int(p.UpdatePeriodMs), float(p.MinVoltage),
                       float(p.MaxVoltage))
            for p in info.AnalogPorts[: clamp_count(info.AnalogPortCount, _C["MaxPorts"])]
        )
        digital = tuple(
            DigitalPort(read_name(p.Name), direction(p.Direction), int(p.UpdatePeriodMs), int(p.WidthBits))
            for p in info.DigitalPorts[: clamp_count(info.DigitalPortCount, _C["MaxPorts"])]
        )
        return PhysicalPorts(read_name(info.DeviceName), analog, digital)

    def schedule_port(self, name, period_ms):
        """The update period of a physical port, in milliseconds."""
        self._call("CallSchedulePortActivity", check_name(name, "name"), check_whole(period_ms, "period_ms"))

    # ---- logs and messages -------------------------------------------------------------

    def enable_log(self, kind, path):
        """Logs "info", "critical" or "io" (the IO log, one CSV row a step) to a file."""
        kind = _choice(kind, LOGS, "kind")
        routine = {"info": "CallEnableInfoLogging", "critical": "CallEnableCriticalLogging",
                   "io": "CallEnableIOLogging"}[kind]
        self._call_void(routine, check_path(path, "path"))

    def disable_log(self, kind):
        kind = _choice(kind, LOGS, "kind")
        routine = {"info": "CallDisableInfoLogging", "critical": "CallDisableCriticalLogging",
                   "io": "CallDisableIOLogging"}[kind]
        self._call_void(routine)

    def has_info(self):
        return bool(self._info) or bool(self._live().CallHasInfoMsgs())

    def has_critical(self):
        return bool(self._critical) or bool(self._live().CallHasCriticalMsgs())

    def fetch_info(self):
        """The info messages that came since the last fetch, oldest first (also after close)."""
        if self._lib is not None:
            self._drain()
        out, self._info = self._info, []
        return out

    def fetch_critical(self):
        """The critical messages that came since the last fetch (also those behind a Refused)."""
        if self._lib is not None:
            self._drain()
        out, self._critical = self._critical, []
        return out

    # ---- IO -----------------------------------------------------------------------------

    def has_snapshot(self):
        return bool(self._live().CallHasIOMsgs())

    def snapshot(self):
        """The newest IO snapshot as a Sample, or None when none waits."""
        lib = self._live()
        if not lib.CallHasIOMsgs():
            return None
        snap = _records.IoSnapshot()
        lib.CallFetchIOMsg(snap)
        return _sample(np.frombuffer(snap, dtype=ROW_DTYPE, count=1)[0])

    def request_io_update(self):
        self._call_void("CallRequestIOUpdate")

    def fetch_history(self, max_rows=HISTORY_CHUNK):
        """The rows of the steps run since the last fetch (the history extension) as a History."""
        lib = self._extension("CallFetchIOHistory")
        return History.from_rows(_HistoryReader(lib, check_whole(max_rows, "max_rows", 1)).read_all())

    # ---- test signals (an extension) ------------------------------------------------------

    def set_test_signal(self, port, kind, *parameters):
        """What a test-signal input of the device carries from the next step on, also during a run.

        `kind` and its parameters, in order: "constant" value; "step" time (s),
        before, after; "ramp" start (s), slope per second, from, to; "sine" and
        "square" amplitude, frequency (Hz), phase (rad) or duty (0 to 1), offset;
        "counter" none (digital inputs: whole seconds since the start).
        """
        lib = self._extension("CallSetTestSignal")
        spec = _choice(kind, TEST_SIGNALS, "kind")
        if len(parameters) != spec["parameters"]:
            raise ValueError(f"parameters: {kind!r} takes {spec['parameters']}, not {len(parameters)}")
        values = (ctypes.c_float * _C["TestSignalMaxParams"])(
            *(check_real(v, f"parameters[{k}]") for k, v in enumerate(parameters)))
        name = check_name(port, "port")
        if not lib.CallSetTestSignal(name, spec["code"], values, len(parameters)):
            raise Refused("CallSetTestSignal", self._reason())

    def test_signal(self, port):
        """(kind, parameters) of what a test-signal input carries, or None when it carries none."""
        lib = self._extension("CallGetTestSignal")
        kind = ctypes.c_int32()
        values = (ctypes.c_float * _C["TestSignalMaxParams"])()
        count = lib.CallGetTestSignal(check_name(port, "port"), ctypes.byref(kind), values, len(values))
        if count < 0:
            return None
        names = {spec["code"]: name for name, spec in TEST_SIGNALS.items()}
        return names.get(kind.value, str(kind.value)), tuple(float(v) for v in values[:min(count, len(values))])

    def _extension(self, routine):
        lib = self._live()
        if getattr(lib, routine) is None:
            raise RuntimeError(f"the engine library {self.path} lacks the extension {routine}")
        return lib

    # ---- run ------------------------------------------------------------------------------

    def ready(self):
        """Whether the engine can start; when not, its reason is a critical message (fetch_critical)."""
        ready = bool(self._live().CallIsReadyForExecution())
        self._drain()
        return ready

    def start(self):
        """Starts the run; a plant the run cannot take raises Refused with the engine's reason."""
        lib = self._live()
        if not lib.CallIsReadyForExecution():
            raise Refused("CallStartExecution", self._reason())
        self._call_void("CallStartExecution")

    def stop(self):
        self._live().CallStopExecution()
        self._drain()

    def run(self, seconds, *, every_step=False):
        """Runs for `seconds` of run time and returns its History.

        The rows come from the history extension (at most 2,000 a second of
        run time, each with its step's time in whole milliseconds) or, with
        `every_step` or without the extension, from an IO log of every step
        written to a private temporary file (the engine has one IO log: one
        the script switched on is closed for it).
        """
        seconds = check_real(seconds, "seconds")
        if seconds <= 0:
            raise ValueError(f"seconds: {seconds!r} is not above 0")
        return self._run(lambda sample: sample.time >= seconds, seconds, None, every_step)

    def run_until(self, predicate, timeout, *, every_step=False):
        """Runs until `predicate(sample)` holds for the newest values, or raises TimeoutError.

        `sample` maps each input and output name to its newest value and has
        the run time in seconds as ``sample.time``. `timeout` is in seconds of
        wall time; the History of the run so far is the error's ``history``.
        """
        if not callable(predicate):
            raise ValueError(f"predicate: {predicate!r} is not callable")
        timeout = check_real(timeout, "timeout")
        if timeout <= 0:
            raise ValueError(f"timeout: {timeout!r} is not above 0")
        return self._run(predicate, None, timeout, check_flag(every_step, "every_step"))

    def _run(self, done, seconds, timeout, every_step):
        lib = self._live()
        every_step = check_flag(every_step, "every_step") or lib.CallFetchIOHistory is None
        reader = _HistoryReader(lib) if lib.CallFetchIOHistory is not None else None
        if reader:
            reader.discard()  # rows of an earlier run not fetched
        log = None
        latest = Sample(0.0, {})
        timed_out = False
        try:
            if every_step:
                self._drop_temp()
                self._temp = tempfile.mkdtemp(prefix="zelk-run-")
                log = os.path.join(self._temp, "io.csv")
                self.enable_log("io", log)
            plant = self.plant
            wall_start = time.monotonic()
            try:
                self.start()
                while True:
                    time.sleep(POLL_SECONDS)
                    elapsed = time.monotonic() - wall_start
                    newest = reader.poll(keep=not every_step) if reader else self.snapshot()
                    if newest is not None:
                        latest = newest
                    if done(latest):
                        break
                    # Without the extension and with no snapshots coming
                    # (request only), the wall clock times the run.
                    if reader is None and seconds is not None and elapsed >= seconds + 1.0:
                        break
                    if timeout is not None and elapsed >= timeout:
                        timed_out = True
                        break
                    if seconds is not None and elapsed > 2 * seconds + 5:
                        timed_out = True
                        break
            finally:
                lib.CallStopExecution()
                if reader:
                    reader.poll(keep=not every_step, until_empty=True)
                self._drain()
        except BaseException:
            # A refusal, an interrupt or a predicate's error: the private log
            # goes with the run.
            if log is not None:
                lib.CallDisableIOLogging()
                self._drain()
            self._drop_temp()
            raise
        if every_step:
            self.disable_log("io")
            inputs = len(plant.inputs) if plant else 0
            history = History.from_io_log(log, inputs)
            self._drop_temp()
        else:
            history = History.from_rows(reader.rows())
        if seconds is not None:
            keep = history.time <= seconds + 1e-9
            history = History(history.time[keep], {n: history[n][keep] for n in history.names},
                              history.inputs, history.outputs)
        if timed_out:
            what = f"the run reached t = {latest.time:g} s of {seconds:g} s" if seconds else "the predicate did not hold"
            error = TimeoutError(f"{what} within {time.monotonic() - wall_start:.3g} s of wall time")
            error.history = history
            raise error
        return history

    def _drop_temp(self):
        if self._temp:
            shutil.rmtree(self._temp, ignore_errors=True)
            self._temp = None


def _sample(row):
    m = max(0, min(int(row["NumIoInputs"]), _C["MaxInputs"]))
    p = max(0, min(int(row["NumIoOutputs"]), _C["MaxOutputs"]))
    values = dict(zip(_names(row["IoInputNames"], m), row["IoInputValues"][:m].astype(float)))
    values.update(zip(_names(row["IoOutputNames"], p), row["IoOutputValues"][:p].astype(float)))
    return Sample(int(row["TimeMs"]) / 1000.0, values)


class _HistoryReader:
    """Fetches the history extension's rows into one reused buffer and keeps copies."""

    def __init__(self, lib, chunk=HISTORY_CHUNK):
        self._fetch = lib.CallFetchIOHistory
        self._buffer = (_records.IoSnapshot * chunk)()
        self._pointer = ctypes.cast(self._buffer, ctypes.POINTER(_records.IoSnapshot))
        self._view = np.frombuffer(self._buffer, dtype=ROW_DTYPE)
        self._chunk = chunk
        self._kept = []

    def poll(self, keep=True, until_empty=False):
        """Fetches what waits; answers the newest row as a Sample (None when none came)."""
        newest = None
        while True:
            n = self._fetch(self._pointer, self._chunk)
            if n <= 0:
                break
            n = min(n, self._chunk)
            if keep:
                self._kept.append(self._view[:n].copy())
            newest = self._view[n - 1]
            if n < self._chunk and not until_empty:
                break
        return None if newest is None else _sample(newest)

    def discard(self):
        self.poll(keep=False, until_empty=True)

    def read_all(self):
        self.poll(until_empty=True)
        return self.rows()

    def rows(self):
        return np.concatenate(self._kept) if self._kept else np.zeros(0, dtype=ROW_DTYPE)
