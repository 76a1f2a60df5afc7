"""step_info against scipy.signal on the same plant, and against the
closed-form measures of a second-order step response."""

import math

import numpy as np
import pytest
from scipy import signal

import zelk

WN, ZETA = 10.0, 0.3
NUM, DEN = [WN**2], [1.0, 2 * ZETA * WN, WN**2]


def scipy_step(dt, seconds):
    t, y = signal.step((NUM, DEN), T=np.arange(0, seconds, dt))
    return {"time": t, "y": y}


def test_measures_of_a_dense_response_match_the_closed_form():
    info = zelk.step_info(scipy_step(1e-4, 5.0), "y")
    damped = WN * math.sqrt(1 - ZETA**2)
    assert info.overshoot == pytest.approx(100 * math.exp(-ZETA * math.pi / math.sqrt(1 - ZETA**2)), abs=0.01)
    assert info.peak_time == pytest.approx(math.pi / damped, abs=2e-4)
    assert info.steady_state == pytest.approx(1.0, abs=1e-3)
    assert 0.1 < info.rise_time < info.peak_time < info.settling_time < 4 / (ZETA * WN) * 1.2


def test_the_engines_step_response_measures_as_scipys(zelk_engine):
    zelk_engine.set_plant(zelk.tf(NUM, DEN, frequency=1000))
    zelk_engine.add_port("u", "AI2", "input", analog=(-10, 10))  # 1 V from t = 1 s
    history = zelk_engine.run(4.0, every_step=True)
    engine = zelk.step_info(history, "y")
    reference = zelk.step_info(scipy_step(1e-3, 3.0), "y")
    assert engine.step_time == pytest.approx(1.0)
    assert engine.initial == 0
    for measure in ("rise_time", "settling_time", "peak_time"):
        assert getattr(engine, measure) == pytest.approx(getattr(reference, measure), abs=2e-3), measure
    assert engine.overshoot == pytest.approx(reference.overshoot, abs=0.2)
    assert engine.steady_state == pytest.approx(reference.steady_state, rel=1e-3)


@pytest.mark.parametrize("y, step_time, message", [
    (np.zeros(50), None, "does not move"),
    (np.arange(50.0), 0.49, "fewer than two samples"),
])
def test_responses_without_measures_say_why(y, step_time, message):
    with pytest.raises(ValueError, match=message):
        zelk.step_info({"time": np.arange(50) * 0.01, "y": y}, "y", step_time=step_time)
