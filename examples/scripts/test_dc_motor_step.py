"""The DC motor's step response as a test bench checks it.

The motor of ../dc_motor.txt (input u, the armature voltage; output y, the
speed in rad/s) gets a 1 V step: u is tied to the simulated device's AI2,
which reads 0 V and then 1 V from t = 1 s. Its poles, -6 +- 5.83i, give a
damping of 0.72: about 4 % overshoot, settled within 2 % after about 0.6 s,
at 100/70 = 1.43 rad/s per volt.

    pytest -p zelk.pytest_plugin examples/scripts/test_dc_motor_step.py
"""

import os

import pytest

import zelk

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


@pytest.fixture
def motor(zelk_engine):
    zelk_engine.load_plant(os.path.join(EXAMPLES, "dc_motor.txt"))
    zelk_engine.add_port("u", "AI2", "input", analog=(-10, 10))
    zelk_engine.add_port("y", "AO0", "output", analog=(-10, 10))
    return zelk_engine


def test_step_response_settles_within_its_bands(motor):
    history = motor.run(3.0)
    info = zelk.step_info(history, "y")

    assert info.step_time == pytest.approx(1.0)
    assert info.steady_state == pytest.approx(100 / 70, rel=0.01)  # rad/s per volt
    assert 0.4 <= info.settling_time <= 0.8  # seconds, 2 % band
    assert info.overshoot <= 6.0  # percent
