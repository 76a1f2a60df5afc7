"""Runs and their History: from the history extension, from an IO log of
every step, run_until, and the History's CSV and dict."""

import numpy as np
import pytest

import zelk
from conftest import LibrarySpy

LAG = zelk.tf([1], [0.1, 1], frequency=1000)


def sine_port(engine):
    engine.add_port("u", "AI0", "input", analog=(-10, 10))  # the device's 0.5 Hz, 1 V sine


def step_port(engine):
    engine.add_port("u", "AI2", "input", analog=(-10, 10))  # 0 V, then 1 V from t = 1 s


def test_run_gives_each_signal_by_name_at_each_step(motor):
    history = motor.run(1.0)
    assert (history.inputs, history.outputs) == (("u",), ("y",))
    np.testing.assert_allclose(history.time, np.arange(101) * 0.01, atol=1e-9)  # the motor's 100 Hz
    np.testing.assert_allclose(history["u"], np.sin(np.pi * history.time), atol=1e-5)
    assert history["y"][-1] > 0.5  # the speed follows the sine


def test_thinned_rows_and_every_step_carry_the_same_values(zelk_engine):
    zelk_engine.set_plant(zelk.tf([1], [0.1, 1], frequency=4000))
    sine_port(zelk_engine)
    thinned = zelk_engine.run(0.5)
    every = zelk_engine.run(0.5, every_step=True)
    # Every step at 4 kHz, exactly timed; every second one from the
    # extension, timed in whole milliseconds, so one more row shares 500 ms.
    assert len(every) == 2001
    np.testing.assert_allclose(np.diff(every.time), 0.00025, atol=1e-9)
    assert len(thinned) == 1002 and thinned.time[-2] == thinned.time[-1] == 0.5
    for name in ("u", "y"):  # two runs: the device's sine may differ in its last bit
        np.testing.assert_allclose(thinned[name][:1001], every[name][::2], rtol=2e-7, atol=1e-7)
    np.testing.assert_array_equal(thinned.time[:1001], np.floor(every.time[::2] * 1000 + 1e-9) / 1000)


def test_without_the_extension_every_step_comes_from_the_io_log(zelk_engine, monkeypatch):
    class NoHistory(LibrarySpy):
        CallFetchIOHistory = None

    zelk_engine.set_plant(LAG)
    monkeypatch.setattr(zelk_engine, "_lib", NoHistory(zelk_engine._lib))
    history = zelk_engine.run(0.3)
    assert len(history) == 301
    assert "CallEnableIOLogging" in zelk_engine._lib.calls


def test_rows_of_an_earlier_start_do_not_reach_the_next_run(zelk_engine):
    zelk_engine.set_plant(LAG)
    zelk_engine.start()
    while (sample := zelk_engine.snapshot()) is None or sample.time < 0.2:
        pass
    zelk_engine.stop()
    history = zelk_engine.run(0.2)
    assert history.time[0] == 0 and np.all(np.diff(history.time) > 0)


def test_run_until_stops_when_the_predicate_holds(zelk_engine):
    zelk_engine.set_plant(LAG)
    step_port(zelk_engine)
    history = zelk_engine.run_until(lambda sample: sample["y"] > 0.5, timeout=10)
    assert history["y"][-1] > 0.5
    assert 1.05 < history.time[-1] < 1.5  # the lag passes 0.5 at 1.069 s, polled every 50 ms


def test_run_until_times_out_with_the_history_so_far(zelk_engine):
    zelk_engine.set_plant(LAG)
    with pytest.raises(TimeoutError, match="predicate did not hold") as timeout:
        zelk_engine.run_until(lambda sample: sample["y"] > 5, timeout=0.3)
    assert 0.2 < timeout.value.history.time[-1] < 1.0


def test_history_to_csv_and_dict(motor, tmp_path):
    history = motor.run(0.2)
    path = tmp_path / "run.csv"
    history.to_csv(path)
    with open(path) as file:
        assert file.readline() == "time,u,y\n"
    table = np.loadtxt(path, delimiter=",", skiprows=1)
    np.testing.assert_array_equal(table[:, 0], history.time)
    for column, name in ((1, "u"), (2, "y")):  # nine digits give back every float32
        np.testing.assert_array_equal(table[:, column].astype(np.float32), history[name].astype(np.float32))
    data = history.to_dict()
    assert list(data) == ["time", "u", "y"]
    data["y"][:] = 0
    assert history["y"][-1] != 0  # a copy, not the history's own arrays
    with pytest.raises(KeyError, match="no signal 'x'.*u, y"):
        history["x"]


def test_a_csv_that_cannot_be_written_names_the_file(motor):
    history = motor.run(0.05)
    with pytest.raises(OSError, match="/dev/full"):
        history.to_csv("/dev/full")


@pytest.mark.parametrize("every_step", [False, True])
def test_a_predicates_error_stops_the_run_and_drops_its_log(zelk_engine, tmp_path, monkeypatch, every_step):
    folder = tmp_path / "private"
    monkeypatch.setattr("tempfile.mkdtemp", lambda prefix: (folder.mkdir(), str(folder))[1])
    zelk_engine.set_plant(LAG)

    def fails(sample):
        raise RuntimeError("the bench's own fault")

    with pytest.raises(RuntimeError, match="the bench's own fault"):
        zelk_engine.run_until(fails, timeout=5, every_step=every_step)
    info = zelk_engine.fetch_info()
    assert any(text.startswith("Run stopped at") for text in info)
    assert ("IO logging stopped" in info) == every_step
    assert not folder.exists()


def test_a_history_refuses_one_name_for_two_signals():
    with pytest.raises(ValueError, match="'x' names more than one signal"):
        zelk.History(np.zeros(2), {"x": np.zeros(2)}, ["x"], ["x"])
