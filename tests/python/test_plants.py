"""Plants from arrays and lists: what reaches the record, what the engine
makes of each kind, and every value that cannot go into a record refused
as ValueError before any engine call."""

import ctypes
import math

import numpy as np
import pytest

import zelk
from zelk.plants import record_of


def dc_gain(plant):
    """C (-A)^-1 B + D of a continuous state-space plant."""
    if plant.A.size == 0:
        return plant.D
    return plant.C @ np.linalg.solve(-plant.A, plant.B) + plant.D


# Each kind handed to the engine and read back: (plant, states, inputs, outputs, DC gain).
ROUND_TRIPS = {
    "state space": (zelk.ss([[-1, 0], [0, -2]], [[1], [1]], [[1, 0], [0, 1]], [[0], [0.5]],
                            inputs=["v"], outputs=["a", "b"]), 2, ("v",), ("a", "b"), [[1.0], [1.0]]),
    "transfer function": (zelk.tf([3], [1, 2, 1]), 2, ("u",), ("y",), [[3.0]]),
    "zpk": (zelk.zpk([-2], [-1, -4], 6, input="w", output="z"), 2, ("w",), ("z",), [[3.0]]),
    "zpk complex pair": (zelk.zpk([], [-1 + 2j, -1 - 2j], 5), 2, ("u",), ("y",), [[1.0]]),
    "tf matrix": (zelk.tf_matrix([[[1], [2]]], [[[1, 1], [1, 4]]], inputs=["p", "q"], outputs=["r"]),
                  2, ("p", "q"), ("r",), [[1.0, 0.5]]),
    "zpk matrix": (zelk.zpk_matrix([[[]], [[-3]]], [[[-1]], [[-1, -3]]], [[2], [4]]),
                   3, ("u",), ("y1", "y2"), [[2.0], [4.0]]),
    "nonlinear": (zelk.nonlinear([[(-2, [1]), (1, [], ["u"])]], [[(3, [1])]]), 1, ("u",), ("y",), [[1.5]]),
}


@pytest.mark.parametrize("kind", ROUND_TRIPS)
def test_each_kind_reaches_the_engine(zelk_engine, kind):
    plant, states, inputs, outputs, gain = ROUND_TRIPS[kind]
    zelk_engine.set_plant(plant)
    back = zelk_engine.plant
    assert (back.states, back.inputs, back.outputs) == (states, inputs, outputs)
    assert back.frequency == 1000 and back.discrete is False
    np.testing.assert_allclose(dc_gain(back), gain, rtol=1e-6)


def test_state_space_reads_back_element_for_element(zelk_engine):
    plant = zelk.ss([[0, 1], [-0.1, -0.35]], [[0], [1.5]], [[1, 0]], [[0.25]], frequency=250, discrete=True)
    zelk_engine.set_plant(plant)
    back = zelk_engine.plant
    for name in "ABCD":
        np.testing.assert_array_equal(getattr(back, name), np.float32(getattr(plant, name)))
    assert back.discrete and back.frequency == 250


def test_no_plant_reads_back_as_none(zelk_engine):
    assert zelk_engine.plant is None


def test_records_hold_the_values_where_the_engine_reads_them():
    rec = record_of(zelk.ss([[1, 2], [3, 4]], [[5], [6]], [[7, 8]], [[9]], inputs=["u1"], outputs=["speed"]))
    raw = bytes(rec)
    assert np.frombuffer(raw[48:52], "<f4")[0] == 3  # A (1, 0)
    assert np.frombuffer(raw[576 + 16:576 + 20], "<f4")[0] == 6  # B (1, 0)
    assert raw[1548:1557] == b"u1\0      "
    assert raw[1584:1593] == b"speed\0   "
    assert raw[1693:1696] == b"\0\0\0"
    tf = record_of(zelk.tf([3], [1, 2, 1]))
    assert (tf.NumOrder, tf.DenomOrder, list(tf.Denom)[:3], tf.Num[0]) == (0, 2, [1, 2, 1], 3)
    zpk = record_of(zelk.zpk([], [-1 + 2j, -1 - 2j], 5))
    assert [(r.Real, r.Complex) for r in zpk.Poles[:2]] == [(-1, 2), (-1, -2)]
    nine = record_of(zelk.tf([1], [1, 1], input="abcdefghi"))
    assert ctypes.string_at(ctypes.addressof(nine.InputName), 9) == b"abcdefghi"


TOO_MANY = [[0.0] * 13 for _ in range(13)]

BAD_VALUES = {
    "name over nine characters": (lambda: zelk.tf([1], [1, 1], input="abcdefghij"), "input"),
    "name outside single bytes": (lambda: zelk.tf([1], [1, 1], output="ω"), "output"),
    "name of the wrong type": (lambda: zelk.tf([1], [1, 1], output=7), "output"),
    "names one short": (lambda: zelk.ss(-1, [[1, 1]], 1, [[0, 0]], inputs=["a"]), "inputs"),
    "A not square": (lambda: zelk.ss([[1, 2]], [[1]], [[1]], [[0]]), "A"),
    "13 states": (lambda: zelk.ss(TOO_MANY, np.ones((13, 1)), np.ones((1, 13)), 0), "A"),
    "5 inputs": (lambda: zelk.ss(-1, np.ones((1, 5)), 1, np.zeros((1, 5))), "B"),
    "13 outputs": (lambda: zelk.ss(-1, 1, np.ones((13, 1)), np.zeros((13, 1))), "C"),
    "D of the wrong shape": (lambda: zelk.ss(-1, 1, 1, [[0, 0]]), "D"),
    "NaN in A": (lambda: zelk.ss([[math.nan]], 1, 1, 0), "A"),
    "infinite gain": (lambda: zelk.zpk([], [-1], math.inf), "gain"),
    "beyond float32": (lambda: zelk.tf([1e39], [1, 1]), "num"),
    "text for a matrix": (lambda: zelk.ss("abc", 1, 1, 0), "A"),
    "complex coefficients": (lambda: zelk.tf([1j], [1, 1]), "num"),
    "order 13": (lambda: zelk.tf([1], [1.0] * 14), "den"),
    "empty denominator": (lambda: zelk.tf([1], []), "den"),
    "fractional pole": (lambda: zelk.zpk([], [-1.5], 1), "poles[0]"),
    "13 poles": (lambda: zelk.zpk([], [-1] * 13, 1), "poles"),
    "fractional frequency": (lambda: zelk.tf([1], [1, 1], frequency=10.5), "frequency"),
    "frequency beyond int32": (lambda: zelk.tf([1], [1, 1], frequency=2**31), "frequency"),
    "discrete not a flag": (lambda: zelk.tf([1], [1, 1], discrete="yes"), "discrete"),
    "tf matrix of 5 rows": (lambda: zelk.tf_matrix([[[1]]] * 5, [[[1, 1]]] * 5), "num"),
    "tf matrix rows unequal": (lambda: zelk.tf_matrix([[[1], [1]], [[1]]], [[[1, 1], [1, 1]], [[1, 1]]]), "num"),
    "tf matrix den of another shape": (lambda: zelk.tf_matrix([[[1], [1]]], [[[1, 1]]]), "den"),
    "zpk matrix gains of another shape": (lambda: zelk.zpk_matrix([[[]]], [[[-1]]], [[1, 2]]), "gains"),
    "seven terms": (lambda: zelk.nonlinear([[(1, [1])] * 7], [[(1, [1])]]), "state_equations[0]"),
    "power for a missing state": (lambda: zelk.nonlinear([[(1, [1, 1])]], [[(1, [1])]]), "state_equations[0][0] powers"),
    "unknown input": (lambda: zelk.nonlinear([[(1, [1], ["v"])]], [[(1, [1])]]), "state_equations[0][0] inputs"),
    "eq values one short": (lambda: zelk.nonlinear([[(1, [1])], [(1, [0, 1])]], [[(1, [1])]], eq_values=[1]),
                            "eq_values"),
}


@pytest.mark.parametrize("case", BAD_VALUES)
def test_values_that_cannot_go_into_a_record_are_refused_before_any_call(spy, zelk_engine, case):
    build, argument = BAD_VALUES[case]
    with pytest.raises(ValueError) as error:
        zelk_engine.set_plant(build())
    assert str(error.value).startswith(argument), str(error.value)
    assert spy.calls == []


def test_a_plant_that_fits_the_record_but_not_the_engine_is_refused_by_it(zelk_engine):
    with pytest.raises(zelk.Refused) as refusal:
        zelk_engine.set_plant(zelk.tf([1], [1, 1], frequency=50000))
    assert refusal.value.routine == "CallSetPlantTF"
    assert "frequency must lie between 1 and 20000 Hz" in refusal.value.reason
