"""What a run leaves: its inputs and outputs over time, and step measures."""

import csv
import os
from dataclasses import dataclass

import numpy as np

from . import _records
from .plants import NAME_WIDTH

_C = _records.CONSTANTS
ROW_DTYPE = _records.DTYPES["IoSnapshot"]


def _names(raw_names, count):
    """The texts of a row's name fields (numpy 'S1' cells, 9 a name)."""
    out = []
    for k in range(count):
        raw = raw_names[k].tobytes()[:NAME_WIDTH]
        out.append(raw.split(b"\0", 1)[0].decode("latin-1"))
    return out


class History:
    """Time and each input and output of a run, by name, as numpy arrays.

    ``history.time`` is in seconds; ``history["y"]`` is a signal's values;
    ``history.inputs`` and ``history.outputs`` name them in the plant's order.
    ``to_dict()`` gives a plain dict (``pandas.DataFrame(history.to_dict())``),
    ``to_csv(path)`` a table a spreadsheet reads.
    """

    def __init__(self, time, values, inputs, outputs):
        self.time = np.asarray(time, dtype=np.float64)
        self.inputs = tuple(inputs)
        self.outputs = tuple(outputs)
        names = self.inputs + self.outputs
        shared = sorted({name for name in names if names.count(name) > 1})
        if shared:
            raise ValueError(f"names: {', '.join(map(repr, shared))} names more than one signal; "
                             "a history keeps each signal by its own name")
        self._values = {name: np.asarray(values[name], dtype=np.float64) for name in self.inputs + self.outputs}

    @classmethod
    def from_rows(cls, rows):
        """From IoSnapshot rows (a numpy array of ROW_DTYPE), oldest first."""
        if len(rows) == 0:
            return cls(np.zeros(0), {}, (), ())
        first = rows[0]
        m = max(0, min(int(first["NumIoInputs"]), _C["MaxInputs"]))
        p = max(0, min(int(first["NumIoOutputs"]), _C["MaxOutputs"]))
        inputs = _names(first["IoInputNames"], m)
        outputs = _names(first["IoOutputNames"], p)
        values = {}
        for k, name in enumerate(inputs):
            values[name] = rows["IoInputValues"][:, k]
        for k, name in enumerate(outputs):
            values[name] = rows["IoOutputValues"][:, k]
        return cls(rows["TimeMs"] / 1000.0, values, inputs, outputs)

    @classmethod
    def from_io_log(cls, path, input_count, run=None):
        """From the engine's IO log file: the rows of run `run` (the last if None).

        The log's columns are ``run``, ``time_ms``, then the plant's inputs and
        its outputs; the first `input_count` signals are the inputs.
        """
        path = os.fspath(path)
        with open(path, newline="", encoding="latin-1") as file:
            header = next(csv.reader(file), None)
        if not header or header[:2] != ["run", "time_ms"] or len(header) < 2 + input_count:
            raise ValueError(f"{path}: not an IO log of {input_count} inputs (its header is {header!r})")
        table = np.loadtxt(path, delimiter=",", skiprows=1, ndmin=2, dtype=np.float64)
        if table.size == 0:
            table = np.zeros((0, len(header)))
        if table.shape[0]:
            table = table[table[:, 0] == (table[-1, 0] if run is None else run)]
        names = header[2:]
        values = {name: table[:, 2 + k] for k, name in enumerate(names)}
        return cls(table[:, 1] / 1000.0, values, names[:input_count], names[input_count:])

    def __len__(self):
        return len(self.time)

    def __getitem__(self, name):
        if name == "time":
            return self.time
        try:
            return self._values[name]
        except KeyError:
            raise KeyError(f"no signal {name!r} in this history (it has {', '.join(self.names)})") from None

    def __contains__(self, name):
        return name == "time" or name in self._values

    @property
    def names(self):
        return self.inputs + self.outputs

    def to_dict(self):
        out = {"time": self.time.copy()}
        for name in self.names:
            out[name] = self._values[name].copy()
        return out

    def to_csv(self, path):
        """Writes time (s) and every signal as one CSV table; a failed write raises naming the file."""
        columns = [self.time] + [self._values[name] for name in self.names]
        table = np.column_stack(columns) if columns else np.zeros((0, 1))
        path = os.fspath(path)
        try:
            with open(path, "w", newline="", encoding="latin-1") as file:
                csv.writer(file, lineterminator="\n").writerow(["time"] + list(self.names))
                np.savetxt(file, table, delimiter=",", fmt="%.9g")
        except OSError as error:
            raise OSError(error.errno, f"cannot write {path}: {error.strerror}", path) from None

    def __repr__(self):
        span = f"{self.time[0]:g} to {self.time[-1]:g} s" if len(self) else "empty"
        return f"<History {len(self)} rows, {span}: {', '.join(self.names)}>"


@dataclass(frozen=True)
class StepInfo:
    """Measures of a step response, times in seconds from the step."""

    rise_time: float
    settling_time: float
    overshoot: float  # percent of the change
    peak: float
    peak_time: float
    steady_state: float
    initial: float
    step_time: float


def _crossing(t, r, k, level):
    """The time between samples k-1 and k where r crosses `level`."""
    if k == 0 or r[k] == r[k - 1]:
        return t[k]
    return t[k - 1] + (level - r[k - 1]) * (t[k] - t[k - 1]) / (r[k] - r[k - 1])


def step_info(history, output, *, step_time=None, settling=0.02, rise=(0.1, 0.9)):
    """Rise time, settling time, overshoot and steady-state value of `output`.

    The step is taken at `step_time` (seconds) or, when None, where the first
    input that changes leaves its first value (the start of the history if
    none does). The response runs from the output's value just before the
    step to its last value: rise time is the time from `rise[0]` to `rise[1]`
    of that change, settling time the time from the step until it stays
    within `settling` of the change around the last value, overshoot the
    percent the output passes that value by. `history` is a History or a
    mapping with "time" and the signal.
    """
    t = np.asarray(history["time"], dtype=np.float64)
    y = np.asarray(history[output], dtype=np.float64)
    if len(t) < 2 or len(t) != len(y):
        raise ValueError(f"history: {output!r} needs at least two samples")
    if step_time is None:
        moves = []
        for name in getattr(history, "inputs", ()):
            u = np.asarray(history[name])
            moved = np.flatnonzero(u != u[0])
            if len(moved):
                moves.append(t[moved[0]])
        step_time = min(moves) if moves else t[0]
    start = int(np.searchsorted(t, step_time, side="left"))
    if start >= len(t) - 1:
        raise ValueError(f"step_time: {step_time} s leaves fewer than two samples")
    initial = y[start - 1] if start > 0 else y[0]
    final = y[-1]
    change = final - initial
    if change == 0:
        raise ValueError(f"{output}: the output does not move after the step")
    tt, r = t[start:], (y[start:] - initial) / change

    low, high = rise
    k_low = int(np.argmax(r >= low))
    k_high = int(np.argmax(r >= high))  # the last sample is the final value: both are reached
    rise_time = _crossing(tt, r, k_high, high) - _crossing(tt, r, k_low, low)

    outside = np.flatnonzero(np.abs(r - 1.0) > settling)
    if len(outside) == 0:
        settling_time = 0.0
    else:
        k = outside[-1] + 1  # inside the band, the last sample at the latest
        edge = 1.0 + settling if r[k - 1] > 1.0 else 1.0 - settling
        settling_time = _crossing(tt, r, k, edge) - step_time
    peak_index = int(np.argmax(r))
    return StepInfo(
        rise_time=float(rise_time),
        settling_time=float(settling_time),
        overshoot=float(max(0.0, r[peak_index] - 1.0) * 100.0),
        peak=float(y[start + peak_index]),
        peak_time=float(tt[peak_index] - step_time),
        steady_state=float(final),
        initial=float(initial),
        step_time=float(step_time),
    )
