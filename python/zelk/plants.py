"""Plants from numpy arrays and lists, checked before any engine call.

Each builder returns a plant object that knows its record and the routine
that hands it over; ``Engine.set_plant`` does the handing. A value that
cannot go into the record (a name over nine bytes, a size over the record's
limits, a number that is not finite or not a float32, a wrong type) raises
``ValueError`` naming the argument. What fits the record but the engine may
still refuse (a frequency out of its range, a denominator of lower order
than its numerator) is left to the engine, whose refusal is ``Refused``.
"""

import ctypes
import numbers
import os
from dataclasses import dataclass

import numpy as np

from . import _records

_C = _records.CONSTANTS
NAME_WIDTH = _C["NameWidth"]
_FLOAT32_MAX = float(np.finfo(np.float32).max)
_INT32 = (-(2**31), 2**31 - 1)


# ---- checks ------------------------------------------------------------------


def check_name(value, argument):
    """The bytes of a name field: at most nine single-byte characters."""
    if not isinstance(value, str):
        raise ValueError(f"{argument}: a name is a str, not {type(value).__name__}")
    try:
        data = value.encode("latin-1")
    except UnicodeEncodeError:
        raise ValueError(f"{argument}: {value!r} has characters outside single bytes (latin-1)") from None
    if len(data) > NAME_WIDTH:
        raise ValueError(f"{argument}: {value!r} is longer than {NAME_WIDTH} characters")
    if b"\0" in data:
        raise ValueError(f"{argument}: {value!r} holds a NUL character")
    return data


def check_names(values, count, argument, default_stem):
    if values is None:
        values = [default_stem] if count == 1 else [f"{default_stem}{k + 1}" for k in range(count)]
    if isinstance(values, str):
        values = [values]
    values = list(values)
    if len(values) != count:
        raise ValueError(f"{argument}: {len(values)} names for {count} signals")
    for k, value in enumerate(values):
        check_name(value, f"{argument}[{k}]")
    return tuple(values)


def check_real(value, argument):
    """A number that a float32 field holds: finite, within float32's range."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Real, np.floating, np.integer)):
        raise ValueError(f"{argument}: {value!r} is not a real number")
    number = float(value)
    if not np.isfinite(number) or abs(number) > _FLOAT32_MAX:
        raise ValueError(f"{argument}: {number!r} is not a finite float32")
    return number


def check_reals(value, argument, ndim):
    """An array of float32 values with `ndim` dimensions (a scalar is promoted)."""
    try:
        array = np.asarray(value, dtype=np.float64)
    except (TypeError, ValueError):
        raise ValueError(f"{argument}: not an array of real numbers") from None
    if np.iscomplexobj(np.asarray(value)):
        raise ValueError(f"{argument}: complex values where real ones go")
    if array.ndim == 0:
        array = array.reshape((1,) * ndim)
    if array.ndim != ndim:
        raise ValueError(f"{argument}: {array.ndim} dimensions, not {ndim}")
    bad = ~np.isfinite(array) | (np.abs(array) > _FLOAT32_MAX)
    if bad.any():
        where = tuple(int(i) for i in np.argwhere(bad)[0])
        raise ValueError(f"{argument}{list(where)}: {array[where]!r} is not a finite float32")
    return array.astype(np.float32).astype(np.float64)


def check_whole(value, argument, low=_INT32[0], high=_INT32[1]):
    """A whole number for an int32 field."""
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(f"{argument}: {value!r} is not a whole number")
    if isinstance(value, (numbers.Integral, np.integer)):
        number = int(value)
    elif isinstance(value, (numbers.Real, np.floating)) and float(value).is_integer():
        number = int(value)
    else:
        raise ValueError(f"{argument}: {value!r} is not a whole number")
    if not low <= number <= high:
        raise ValueError(f"{argument}: {number} lies outside {low} to {high}")
    return number


def check_flag(value, argument):
    if not isinstance(value, (bool, np.bool_)):
        raise ValueError(f"{argument}: {value!r} is not True or False")
    return bool(value)


def check_count(count, low, high, argument, what):
    if not low <= count <= high:
        raise ValueError(f"{argument}: {count} {what}, the record holds {low} to {high}")
    return count


def check_path(value, argument):
    """A file name for the engine: a str or path without NUL, as bytes."""
    try:
        data = os.fsencode(value)
    except TypeError:
        raise ValueError(f"{argument}: {value!r} is not a file name") from None
    if not data:
        raise ValueError(f"{argument}: the file name is empty")
    if b"\0" in data:
        raise ValueError(f"{argument}: {value!r} holds a NUL character")
    return data


# ---- name fields --------------------------------------------------------------


def write_name(field, data):
    """Writes a name with its terminator, then spaces, into a 9-byte field."""
    raw = (data + b"\0").ljust(NAME_WIDTH, b" ")[:NAME_WIDTH]
    ctypes.memmove(ctypes.addressof(field), raw, NAME_WIDTH)


def read_name(field):
    """A name field's text: its bytes up to the first NUL, or all nine."""
    raw = ctypes.string_at(ctypes.addressof(field), NAME_WIDTH)
    return raw.split(b"\0", 1)[0].decode("latin-1")


def clamp_count(count, limit):
    return max(0, min(int(count), limit))


def _view(field):
    return np.ctypeslib.as_array(field)


def _write_names(fields, names):
    for k, name in enumerate(names):
        write_name(fields[k], name.encode("latin-1"))


def _write_signal(cell, input_name, output_name, frequency, discrete):
    """The end every single-model cell shares: its signals' names and its timing."""
    write_name(cell.InputName, input_name.encode("latin-1"))
    write_name(cell.OutputName, output_name.encode("latin-1"))
    cell.IsDiscrete, cell.Frequency = int(discrete), frequency


def _is_list(value):
    """A sized container other than text, as the nested arguments are."""
    return not isinstance(value, (str, bytes)) and hasattr(value, "__len__")


# ---- the plant kinds --------------------------------------------------------


@dataclass(frozen=True, eq=False)
class StateSpace:
    """A linear plant x' = A x + B u, y = C x + D u (or its discrete form)."""

    A: np.ndarray
    B: np.ndarray
    C: np.ndarray
    D: np.ndarray
    inputs: tuple
    outputs: tuple
    frequency: int
    discrete: bool

    routine = "CallSetPlantStateSpace"
    record_type = _records.StateSpacePlant

    @property
    def states(self):
        return self.A.shape[0]

    def _fill(self, rec):
        n, m, p = self.A.shape[0], len(self.inputs), len(self.outputs)
        _view(rec.StateMatrix)[:n, :n] = self.A
        _view(rec.InputMatrix)[:n, :m] = self.B
        _view(rec.OutputMatrix)[:p, :n] = self.C
        _view(rec.FeedThroughMatrix)[:p, :m] = self.D
        rec.NumStates, rec.NumInputs, rec.NumOutputs = n, m, p
        _write_names(rec.InputNames, self.inputs)
        _write_names(rec.OutputNames, self.outputs)
        rec.IsDiscrete = int(self.discrete)
        rec.Frequency = self.frequency

    @classmethod
    def from_record(cls, rec):
        n = clamp_count(rec.NumStates, _C["MaxStates"])
        m = clamp_count(rec.NumInputs, _C["MaxInputs"])
        p = clamp_count(rec.NumOutputs, _C["MaxOutputs"])
        # One view of the record's bytes, cut by the layout's offsets: the
        # read-back is the scripts' hot call, and per-field views cost more
        # than the copy.
        raw = ctypes.string_at(ctypes.addressof(rec), ctypes.sizeof(rec))
        floats = np.frombuffer(raw, dtype="<f4", count=_SS_FLOATS).astype(np.float64)
        block = lambda name, rows, cols: (  # noqa: E731
            floats[_SS[name][0]:_SS[name][0] + _SS[name][1]].reshape(_SS[name][2])[:rows, :cols])
        names = lambda name, count: tuple(  # noqa: E731
            raw[o:o + NAME_WIDTH].split(b"\0", 1)[0].decode("latin-1")
            for o in range(_SS_NAMES[name], _SS_NAMES[name] + count * NAME_WIDTH, NAME_WIDTH))
        return cls(
            A=block("StateMatrix", n, n),
            B=block("InputMatrix", n, m),
            C=block("OutputMatrix", p, n),
            D=block("FeedThroughMatrix", p, m),
            inputs=names("InputNames", m),
            outputs=names("OutputNames", p),
            frequency=int(rec.Frequency),
            discrete=bool(rec.IsDiscrete),
        )


# Where StateSpacePlant's matrices and names lie, from the layout: float
# index, float count and shape of each matrix; byte offset of each name list.
_SS_FIELDS = {f["name"]: f for f in next(r for r in _records.LAYOUT["records"] if r["name"] == "StateSpacePlant")["fields"]}
_SS = {name: (_SS_FIELDS[name]["offset"] // 4, _SS_FIELDS[name]["size"] // 4, tuple(_SS_FIELDS[name]["shape"]))
       for name in ("StateMatrix", "InputMatrix", "OutputMatrix", "FeedThroughMatrix")}
_SS_FLOATS = max(start + count for start, count, _ in _SS.values())
_SS_NAMES = {name: _SS_FIELDS[name]["offset"] for name in ("InputNames", "OutputNames")}


def _common(frequency, discrete):
    return check_whole(frequency, "frequency"), check_flag(discrete, "discrete")


def ss(A, B, C, D, inputs=None, outputs=None, frequency=1000, discrete=False):
    """A state-space plant; A is n x n, B n x m, C p x n, D p x m."""
    A, B, C, D = (check_reals(v, name, 2) for v, name in ((A, "A"), (B, "B"), (C, "C"), (D, "D")))
    n = A.shape[0]
    if A.shape != (n, n):
        raise ValueError(f"A: shape {A.shape} is not square")
    check_count(n, 0, _C["MaxStates"], "A", "states")
    if B.shape[0] != n:
        raise ValueError(f"B: {B.shape[0]} rows for {n} states")
    m = check_count(B.shape[1], 1, _C["MaxInputs"], "B", "inputs")
    if C.shape[1] != n:
        raise ValueError(f"C: {C.shape[1]} columns for {n} states")
    p = check_count(C.shape[0], 1, _C["MaxOutputs"], "C", "outputs")
    if D.shape != (p, m):
        raise ValueError(f"D: shape {D.shape}, not {(p, m)} for {p} outputs and {m} inputs")
    frequency, discrete = _common(frequency, discrete)
    return StateSpace(A, B, C, D, check_names(inputs, m, "inputs", "u"), check_names(outputs, p, "outputs", "y"),
                      frequency, discrete)


def _polynomial(value, argument):
    coefficients = check_reals(value, argument, 1)
    check_count(len(coefficients) - 1, 0, _C["MaxOrder"], argument, "as the order")
    return coefficients


def _fill_tf(cell, num, den, input_name, output_name, frequency, discrete):
    _view(cell.Num)[: len(num)] = num
    _view(cell.Denom)[: len(den)] = den
    cell.NumOrder, cell.DenomOrder = len(num) - 1, len(den) - 1
    _write_signal(cell, input_name, output_name, frequency, discrete)


@dataclass(frozen=True, eq=False)
class TransferFunction:
    """num(s) / den(s), coefficients from the highest power down."""

    num: np.ndarray
    den: np.ndarray
    input: str
    output: str
    frequency: int
    discrete: bool

    routine = "CallSetPlantTF"
    record_type = _records.TransferFunctionPlant

    def _fill(self, rec):
        _fill_tf(rec, self.num, self.den, self.input, self.output, self.frequency, self.discrete)


def tf(num, den, input="u", output="y", frequency=1000, discrete=False):
    """A single transfer function; num and den from the highest power down."""
    num, den = _polynomial(num, "num"), _polynomial(den, "den")
    check_name(input, "input")
    check_name(output, "output")
    return TransferFunction(num, den, input, output, *_common(frequency, discrete))


def _roots(values, argument):
    try:
        roots = np.atleast_1d(np.asarray(values, dtype=np.complex128))
    except (TypeError, ValueError):
        raise ValueError(f"{argument}: not a sequence of numbers") from None
    if roots.ndim != 1:
        raise ValueError(f"{argument}: {roots.ndim} dimensions, not 1")
    check_count(len(roots), 0, _C["MaxRoots"], argument, "roots")
    for k, root in enumerate(roots):
        for part, what in ((root.real, "real"), (root.imag, "imaginary")):
            if not np.isfinite(part) or not float(part).is_integer() or not _INT32[0] <= part <= _INT32[1]:
                raise ValueError(f"{argument}[{k}]: the {what} part {part!r} is not a whole int32 (the record holds whole parts)")
    return roots


def _fill_zpk(cell, zeros, poles, gain, input_name, output_name, frequency, discrete):
    cell.Gain = gain
    for field, roots in ((cell.Poles, poles), (cell.Zeros, zeros)):
        for k, root in enumerate(roots):
            field[k].Real, field[k].Complex = int(root.real), int(root.imag)
    cell.NumPoles, cell.NumZeros = len(poles), len(zeros)
    _write_signal(cell, input_name, output_name, frequency, discrete)


@dataclass(frozen=True, eq=False)
class Zpk:
    """gain * prod(s - zeros) / prod(s - poles); whole-number roots."""

    zeros: np.ndarray
    poles: np.ndarray
    gain: float
    input: str
    output: str
    frequency: int
    discrete: bool

    routine = "CallSetPlantZPK"
    record_type = _records.ZpkPlant

    def _fill(self, rec):
        _fill_zpk(rec, self.zeros, self.poles, self.gain, self.input, self.output, self.frequency, self.discrete)


def zpk(zeros, poles, gain, input="u", output="y", frequency=1000, discrete=False):
    """A single zero-pole-gain model; each root's parts are whole numbers."""
    zeros, poles = _roots(zeros, "zeros"), _roots(poles, "poles")
    gain = check_real(gain, "gain")
    check_name(input, "input")
    check_name(output, "output")
    return Zpk(zeros, poles, gain, input, output, *_common(frequency, discrete))


def _grid(value, argument):
    """A nested list [output][input] of cells: its number of rows and columns."""
    if not _is_list(value):
        raise ValueError(f"{argument}: a list of rows [output][input] is needed")
    rows = len(value)
    check_count(rows, 1, _C["MaxMatrixRows"], argument, "outputs (rows)")
    cols = {len(row) if hasattr(row, "__len__") else -1 for row in value}
    if len(cols) != 1 or -1 in cols:
        raise ValueError(f"{argument}: every row needs the same number of cells")
    check_count(cols.pop(), 1, _C["MaxMatrixCols"], argument, "inputs (columns)")
    return rows, len(value[0])


def _same_grid(value, argument, shape):
    if _grid(value, argument) != shape:
        raise ValueError(f"{argument}: {_grid(value, argument)} cells, not {shape}")


def _per_cell(value, argument, shape, check):
    """check(value[i][j], "argument[i][j]") for every cell of a grid of (rows, cols)."""
    rows, cols = shape
    return tuple(tuple(check(value[i][j], f"{argument}[{i}][{j}]") for j in range(cols)) for i in range(rows))


@dataclass(frozen=True, eq=False)
class TfMatrix:
    """A matrix of transfer functions, cell [i][j] from input j to output i."""

    num: tuple
    den: tuple
    inputs: tuple
    outputs: tuple
    frequency: int
    discrete: bool

    routine = "CallSetPlantTFMatrix"
    record_type = _records.TfMatrixPlant

    def _fill(self, rec):
        for i, row in enumerate(self.num):
            for j, num in enumerate(row):
                _fill_tf(rec.Tfs[i][j], num, self.den[i][j], self.inputs[j], self.outputs[i], self.frequency,
                         self.discrete)
        rec.NumInputs, rec.NumOutputs = len(self.inputs), len(self.outputs)
        rec.IsDiscrete, rec.Frequency = int(self.discrete), self.frequency


def tf_matrix(num, den, inputs=None, outputs=None, frequency=1000, discrete=False):
    """num[i][j] / den[i][j] from input j to output i (at most 4 x 4)."""
    rows, cols = _grid(num, "num")
    _same_grid(den, "den", (rows, cols))
    nums = _per_cell(num, "num", (rows, cols), _polynomial)
    dens = _per_cell(den, "den", (rows, cols), _polynomial)
    return TfMatrix(nums, dens, check_names(inputs, cols, "inputs", "u"), check_names(outputs, rows, "outputs", "y"),
                    *_common(frequency, discrete))


@dataclass(frozen=True, eq=False)
class ZpkMatrix:
    """A matrix of ZPK models, cell [i][j] from input j to output i."""

    zeros: tuple
    poles: tuple
    gains: np.ndarray
    inputs: tuple
    outputs: tuple
    frequency: int
    discrete: bool

    routine = "CallSetPlantZPKMatrix"
    record_type = _records.ZpkMatrixPlant

    def _fill(self, rec):
        for i, row in enumerate(self.zeros):
            for j, zeros in enumerate(row):
                _fill_zpk(rec.Zpks[i][j], zeros, self.poles[i][j], float(self.gains[i, j]), self.inputs[j],
                          self.outputs[i], self.frequency, self.discrete)
        rec.NumInputs, rec.NumOutputs = len(self.inputs), len(self.outputs)
        rec.IsDiscrete, rec.Frequency = int(self.discrete), self.frequency


def zpk_matrix(zeros, poles, gains, inputs=None, outputs=None, frequency=1000, discrete=False):
    """zeros[i][j], poles[i][j] and gains[i][j] from input j to output i."""
    rows, cols = _grid(zeros, "zeros")
    _same_grid(poles, "poles", (rows, cols))
    gains = check_reals(gains, "gains", 2)
    if gains.shape != (rows, cols):
        raise ValueError(f"gains: shape {gains.shape}, not {(rows, cols)}")
    z = _per_cell(zeros, "zeros", (rows, cols), _roots)
    p = _per_cell(poles, "poles", (rows, cols), _roots)
    return ZpkMatrix(z, p, gains, check_names(inputs, cols, "inputs", "u"), check_names(outputs, rows, "outputs", "y"),
                     *_common(frequency, discrete))


@dataclass(frozen=True)
class Term:
    """coefficient * prod(x_j ** powers[j]) * prod(u_k for k in inputs)."""

    coefficient: float
    powers: tuple
    inputs: tuple


def _terms(equation, argument, states, input_names):
    if not _is_list(equation):
        raise ValueError(f"{argument}: an equation is a list of terms (coefficient, powers[, inputs])")
    check_count(len(equation), 0, _C["MaxTerms"], argument, "terms")
    terms = []
    for t, term in enumerate(equation):
        where = f"{argument}[{t}]"
        if isinstance(term, Term):
            term = (term.coefficient, term.powers, term.inputs)
        if not isinstance(term, (tuple, list)) or len(term) not in (2, 3):
            raise ValueError(f"{where}: a term is (coefficient, powers) or (coefficient, powers, inputs)")
        coefficient = check_real(term[0], f"{where} coefficient")
        powers = check_reals(term[1], f"{where} powers", 1) if len(term[1]) else np.zeros(0)
        if len(powers) > states:
            raise ValueError(f"{where} powers: {len(powers)} powers for {states} states")
        inputs = []
        for k in term[2] if len(term) == 3 else ():
            if isinstance(k, str):
                if k not in input_names:
                    raise ValueError(f"{where} inputs: no input named {k!r}")
                k = input_names.index(k)
            k = check_whole(k, f"{where} inputs", 0, len(input_names) - 1)
            inputs.append(k)
        terms.append(Term(coefficient, tuple(float(p) for p in powers), tuple(inputs)))
    return tuple(terms)


@dataclass(frozen=True, eq=False)
class Nonlinear:
    """Polynomial state and output equations, each a sum of terms."""

    state_equations: tuple
    output_equations: tuple
    inputs: tuple
    outputs: tuple
    eq_values: np.ndarray
    frequency: int
    discrete: bool

    routine = "CallSetPlantNonlinear"
    record_type = _records.NonlinearPlant

    def _fill(self, rec):
        n, m, p = len(self.state_equations), len(self.inputs), len(self.outputs)
        rec.NumStates, rec.NumInputs, rec.NumOutputs = n, m, p
        _write_names(rec.InputNames, self.inputs)
        _write_names(rec.OutputNames, self.outputs)
        _view(rec.EqValues)[:n] = self.eq_values
        for equations, counts, cells in ((self.state_equations, rec.StateTermCounts, rec.StateTerms),
                                         (self.output_equations, rec.OutputTermCounts, rec.OutputTerms)):
            for e, equation in enumerate(equations):
                counts[e] = len(equation)
                for t, term in enumerate(equation):
                    cell = cells[e][t]
                    cell.Coefficient = term.coefficient
                    _view(cell.StatePowers)[: len(term.powers)] = term.powers
                    for k in term.inputs:
                        cell.InputFlags[k] = 1.0
        rec.IsDiscrete, rec.Frequency = int(self.discrete), self.frequency


def nonlinear(state_equations, output_equations, inputs=None, outputs=None, eq_values=None, frequency=1000,
              discrete=False):
    """x_e' = sum of the terms of state_equations[e], y_e likewise.

    A term is (coefficient, powers) or (coefficient, powers, inputs): the
    coefficient times each state j to powers[j] (missing powers are 0) times
    each input named (by name or index). eq_values is the state where the
    engine linearises the plant it reports.
    """
    if not _is_list(state_equations):
        raise ValueError("state_equations: a list of equations is needed")
    if not _is_list(output_equations):
        raise ValueError("output_equations: a list of equations is needed")
    n = check_count(len(state_equations), 1, _C["MaxStates"], "state_equations", "states")
    p = check_count(len(output_equations), 1, _C["MaxOutputs"], "output_equations", "outputs")
    if inputs is None:
        inputs = ("u",)
    if isinstance(inputs, str):
        inputs = (inputs,)
    check_count(len(inputs), 1, _C["MaxInputs"], "inputs", "inputs")
    input_names = check_names(inputs, len(inputs), "inputs", "u")
    output_names = check_names(outputs, p, "outputs", "y")
    if eq_values is None:
        eq_values = np.zeros(n)
    eq_values = check_reals(eq_values, "eq_values", 1)
    if len(eq_values) != n:
        raise ValueError(f"eq_values: {len(eq_values)} values for {n} states")
    states = tuple(_terms(eq, f"state_equations[{e}]", n, input_names) for e, eq in enumerate(state_equations))
    outs = tuple(_terms(eq, f"output_equations[{e}]", n, input_names) for e, eq in enumerate(output_equations))
    return Nonlinear(states, outs, input_names, output_names, eq_values, *_common(frequency, discrete))


PLANT_KINDS = (StateSpace, TransferFunction, Zpk, TfMatrix, ZpkMatrix, Nonlinear)


def record_of(plant):
    """The zero-filled record of `plant`, filled."""
    if not isinstance(plant, PLANT_KINDS):
        raise ValueError(f"plant: {type(plant).__name__} is none of the plant kinds (zelk.ss, zelk.tf, ...)")
    rec = plant.record_type()
    plant._fill(rec)
    return rec
