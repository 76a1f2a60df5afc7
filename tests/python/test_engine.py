"""Every routine through the binding, every refusal as Refused with the
engine's reason, every bad argument as ValueError before any call, one
engine per process, and where the library is found."""

import math
import os
import shutil

import numpy as np
import pytest

import zelk
from zelk import _library

PLANT = zelk.tf([1], [0.1, 1])


def running(engine):
    engine.set_plant(PLANT)
    engine.start()


# (what the script does, the routines it reaches)
ROUTES = {
    "init": (lambda e, tmp: e.init(), ["InitDll"]),
    "set ss": (lambda e, tmp: e.set_plant(zelk.ss(-1, 1, 1, 0)), ["CallSetPlantStateSpace"]),
    "set tf": (lambda e, tmp: e.set_plant(PLANT), ["CallSetPlantTF"]),
    "set zpk": (lambda e, tmp: e.set_plant(zelk.zpk([], [-1], 1)), ["CallSetPlantZPK"]),
    "set tf matrix": (lambda e, tmp: e.set_plant(zelk.tf_matrix([[[1]]], [[[1, 1]]])), ["CallSetPlantTFMatrix"]),
    "set zpk matrix": (lambda e, tmp: e.set_plant(zelk.zpk_matrix([[[]]], [[[-1]]], [[1]])), ["CallSetPlantZPKMatrix"]),
    "set nonlinear": (lambda e, tmp: e.set_plant(zelk.nonlinear([[(-1, [1])]], [[(1, [1])]])), ["CallSetPlantNonlinear"]),
    "plant": (lambda e, tmp: e.plant, ["CallGetPlant"]),
    "save and load plant": (lambda e, tmp: (e.set_plant(PLANT), e.save_plant(tmp / "p.txt"), e.load_plant(tmp / "p.txt")),
                            ["CallSavePlant", "CallLoadPlant"]),
    "clear plant": (lambda e, tmp: e.clear_plant(), ["CallClearPlant"]),
    "initial conditions": (lambda e, tmp: e.set_initial_conditions([1, 2]), ["CallSetInitialConditions"]),
    "discretization": (lambda e, tmp: e.set_discretization("forward"), ["CallSetDiscretizationMethod"]),
    "io update": (lambda e, tmp: e.set_io_update("periodic", 20), ["CallSetIOUpdateMethod"]),
    "ports": (lambda e, tmp: (e.add_port("u", "AI0", "input", analog=(-5, 5)), e.ports, e.save_ports(tmp / "m.prt"),
                              e.remove_port("u"), e.load_ports(tmp / "m.prt"), e.clear_ports()),
              ["CallAddPort", "CallGetPorts", "CallSavePorts", "CallRemovePort", "CallLoadPorts", "CallClearPorts"]),
    "physical ports": (lambda e, tmp: (e.physical_ports, e.schedule_port("AI1", 20)),
                       ["CallGetPhysicalPortInfo", "CallSchedulePortActivity"]),
    "logs": (lambda e, tmp: [f(k) for k in ("info", "critical", "io")
                             for f in (lambda k: e.enable_log(k, tmp / f"{k}.log"), e.disable_log)],
             ["CallEnableInfoLogging", "CallDisableInfoLogging", "CallEnableCriticalLogging",
              "CallDisableCriticalLogging", "CallEnableIOLogging", "CallDisableIOLogging"]),
    "messages": (lambda e, tmp: (e.set_discretization("forward"), e.has_info(), e.has_critical(), e.fetch_info(), e.fetch_critical()),
                 ["CallHasInfoMsgs", "CallHasCriticalMsgs", "CallFetchInfoMsg"]),
    "run control": (lambda e, tmp: (running(e), e.ready(), e.request_io_update(), e.stop()),
                    ["CallIsReadyForExecution", "CallStartExecution", "CallRequestIOUpdate", "CallStopExecution"]),
    "snapshot and history": (lambda e, tmp: (e.set_plant(PLANT), e.run(0.1), e.has_snapshot(), e.snapshot(), e.fetch_history()),
                             ["CallHasIOMsgs", "CallFetchIOMsg", "CallFetchIOHistory"]),
    "test signal": (lambda e, tmp: e.test_signal("AO0"), ["CallGetTestSignal"]),
    "terminate and clean up": (lambda e, tmp: (e.terminate(), e.clean_up(), e.init()),
                               ["CallTerminate", "CleanUpDll", "InitDll"]),
}


@pytest.mark.parametrize("route", ROUTES)
def test_each_routine_has_a_way_in(spy, zelk_engine, tmp_path, route):
    action, routines = ROUTES[route]
    action(zelk_engine, tmp_path)  # a refusal would raise
    for routine in routines:
        assert routine in spy.calls


def test_the_routes_reach_every_routine():
    reached = {r for _, routines in ROUTES.values() for r in routines}
    refused = {routine for _, routine, _ in REFUSALS.values()}
    # Extensions the package has a way into; any other is at engine.library.<name>.
    known = ["CallFetchIOHistory", "CallSetTestSignal", "CallGetTestSignal"]
    missing = set(_library.ROUTINES + known) - reached - refused - {"CallFetchCriticalMsg"}
    assert missing == set()  # CallFetchCriticalMsg is reached by every refusal below


def test_critical_messages_are_fetched(spy, zelk_engine):
    with pytest.raises(zelk.Refused):
        zelk_engine.remove_port("nothing")
    assert "CallFetchCriticalMsg" in spy.calls
    assert zelk_engine.fetch_critical() == ['Cannot remove pseudo port "nothing": there is no pseudo port of that name']


# (what the script does, the routine refused, part of the engine's reason)
REFUSALS = {
    "tf frequency": (lambda e, tmp: e.set_plant(zelk.tf([1], [1, 1], frequency=0)), "CallSetPlantTF",
                     "frequency must lie between"),
    "tf order": (lambda e, tmp: e.set_plant(zelk.tf([1, 1, 1], [1, 1])), "CallSetPlantTF", ""),
    "ss without a state": (lambda e, tmp: e.set_plant(zelk.ss(np.zeros((0, 0)), np.zeros((0, 1)), np.zeros((1, 0)), 0)),
                           "CallSetPlantStateSpace", "state"),
    "zpk unpaired root": (lambda e, tmp: e.set_plant(zelk.zpk([], [-1 + 1j], 1)), "CallSetPlantZPK", "conjugate"),
    "load a missing plant": (lambda e, tmp: e.load_plant(tmp / "none.txt"), "CallLoadPlant", "none.txt"),
    "save without a plant": (lambda e, tmp: e.save_plant(tmp / "p.txt"), "CallSavePlant", "no plant is set"),
    "load missing ports": (lambda e, tmp: e.load_ports(tmp / "none.prt"), "CallLoadPorts", "none.prt"),
    "save ports into no folder": (lambda e, tmp: e.save_ports(tmp / "no" / "m.prt"), "CallSavePorts", "m.prt"),
    "port on no such physical port": (lambda e, tmp: e.add_port("u", "AX9", "input", analog=(0, 1)), "CallAddPort", ""),
    "port outside the range": (lambda e, tmp: e.add_port("u", "AI0", "input", analog=(-20, 1)), "CallAddPort", ""),
    "remove no such port": (lambda e, tmp: e.remove_port("zz"), "CallRemovePort", "no pseudo port of that name"),
    "schedule no such port": (lambda e, tmp: e.schedule_port("XX", 10), "CallSchedulePortActivity", "no physical port"),
    "schedule too fast": (lambda e, tmp: e.schedule_port("AI0", 0), "CallSchedulePortActivity", "below"),
    "periodic without a period": (lambda e, tmp: e.set_io_update("periodic", 0), "CallSetIOUpdateMethod",
                                  "period of at least"),
    "start without a plant": (lambda e, tmp: e.start(), "CallStartExecution", "no plant is set"),
    "request while stopped": (lambda e, tmp: e.request_io_update(), "CallRequestIOUpdate", "no run is under way"),
    "clear the plant while running": (lambda e, tmp: (running(e), e.clear_plant()), "CallClearPlant",
                                      "the run is under way"),
    "io log into no folder": (lambda e, tmp: e.enable_log("io", tmp / "no" / "io.csv"), "CallEnableIOLogging", "io.csv"),
    "test signal on an output": (lambda e, tmp: e.set_test_signal("AO0", "constant", 1.0), "CallSetTestSignal", ""),
    "info log into no folder": (lambda e, tmp: e.enable_log("info", tmp / "no" / "i.log"), "CallEnableInfoLogging",
                                "i.log"),
}


@pytest.mark.parametrize("case", REFUSALS)
def test_refusals_carry_the_routine_and_the_engines_reason(zelk_engine, tmp_path, case):
    action, routine, reason = REFUSALS[case]
    with pytest.raises(zelk.Refused) as refusal:
        action(zelk_engine, tmp_path)
    assert refusal.value.routine == routine
    assert reason in refusal.value.reason
    assert refusal.value.reason == zelk_engine.fetch_critical()[-1]
    assert str(refusal.value) == f"{routine} refused: {refusal.value.reason}"


BAD_ARGUMENTS = {
    "port name over nine": (lambda e: e.add_port("abcdefghij", "AI0", "input", analog=(0, 1)), "name"),
    "physical name over nine": (lambda e: e.add_port("u", "AI0AI0AI0AI0", "input", analog=(0, 1)), "physical"),
    "port direction": (lambda e: e.add_port("u", "AI0", "sideways", analog=(0, 1)), "direction"),
    "both ranges": (lambda e: e.add_port("u", "AI0", "input", analog=(0, 1), bits=(0, 1)), "analog, bits"),
    "no range": (lambda e: e.add_port("u", "AI0", "input"), "analog, bits"),
    "NaN voltage": (lambda e: e.add_port("u", "AI0", "input", analog=(math.nan, 1)), "analog"),
    "fractional bit": (lambda e: e.add_port("d", "DI0", "input", bits=(0.5, 3)), "bits"),
    "remove a long name": (lambda e: e.remove_port("abcdefghij"), "name"),
    "schedule a fractional period": (lambda e: e.schedule_port("AI0", 2.5), "period_ms"),
    "unknown discretization": (lambda e: e.set_discretization("euler"), "method"),
    "unknown io update": (lambda e: e.set_io_update("sometimes"), "method"),
    "a method of the wrong type": (lambda e: e.set_discretization(["bilinear"]), "method"),
    "periodic without a period": (lambda e: e.set_io_update("periodic"), "period_ms"),
    "period for push all": (lambda e: e.set_io_update("all", 10), "period_ms"),
    "13 initial conditions": (lambda e: e.set_initial_conditions([0] * 13), "values"),
    "NaN initial condition": (lambda e: e.set_initial_conditions([0, math.nan]), "values"),
    "NUL in a file name": (lambda e: e.load_plant("a\0b"), "path"),
    "empty file name": (lambda e: e.save_ports(""), "path"),
    "file name of the wrong type": (lambda e: e.load_ports(3), "path"),
    "unknown log": (lambda e: e.enable_log("debug", "x.log"), "kind"),
    "not a plant": (lambda e: e.set_plant("plant.txt"), "plant"),
    "run for no time": (lambda e: e.run(0), "seconds"),
    "run for NaN": (lambda e: e.run(math.nan), "seconds"),
    "predicate not callable": (lambda e: e.run_until(True, 1), "predicate"),
    "no timeout": (lambda e: e.run_until(lambda s: True, -1), "timeout"),
    "history of no rows": (lambda e: e.fetch_history(0), "max_rows"),
    "unknown test signal": (lambda e: e.set_test_signal("AI0", "noise", 1.0), "kind"),
    "test signal one parameter short": (lambda e: e.set_test_signal("AI0", "step", 0.5, 1.0), "parameters"),
    "NaN test-signal parameter": (lambda e: e.set_test_signal("AI0", "constant", math.nan), "parameters[0]"),
    "test signal on a long name": (lambda e: e.test_signal("AI0AI0AI0AI0"), "port"),
}


@pytest.mark.parametrize("case", BAD_ARGUMENTS)
def test_bad_arguments_raise_before_any_engine_call(spy, zelk_engine, case):
    action, argument = BAD_ARGUMENTS[case]
    with pytest.raises(ValueError) as error:
        action(zelk_engine)
    assert str(error.value).startswith(argument), str(error.value)
    assert spy.calls == []


@pytest.mark.parametrize("options, argument", [
    ({"device": "serial"}, "device"),
    ({"device": "modbus", "listen": "localhost:1502"}, "listen"),
    ({"device": "modbus", "listen": "127.0.0.1:70000"}, "listen"),
    ({"listen": "127.0.0.1:1502"}, "listen"),
])
def test_bad_engine_options_raise_before_loading(options, argument):
    with pytest.raises(ValueError, match=f"^{argument}"):
        zelk.Engine(os.environ["ZELK_ENGINE"], **options)


def test_one_engine_per_process(zelk_engine):
    second = zelk.Engine(zelk_engine.path)
    with pytest.raises(RuntimeError, match="already open in this process"):
        second.open()
    assert not zelk_engine.closed
    zelk_engine.close()
    with second:
        assert second.fetch_info() == ["Simulated engine ready: device SIMDAQ"]


def test_exit_stops_the_run_and_terminates(zelk_engine, tmp_path):
    path = zelk_engine.path
    zelk_engine.close()
    with zelk.Engine(path) as engine:
        running(engine)
        engine.enable_log("io", tmp_path / "io.csv")
    assert engine.closed
    assert any(text.startswith("Run stopped at") for text in engine.fetch_info())
    assert (tmp_path / "io.csv").read_text().startswith("run,time_ms,u,y\n")
    with pytest.raises(RuntimeError, match="not open"):
        engine.start()


def test_a_device_the_engine_cannot_take_is_refused_at_init(zelk_engine):
    path = zelk_engine.path
    zelk_engine.close()
    import socket

    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        engine = zelk.Engine(path, device="modbus", listen=f"127.0.0.1:{taken.getsockname()[1]}")
        with pytest.raises(zelk.Refused) as refusal:
            engine.open()
    assert refusal.value.routine == "InitDll"
    assert "Cannot listen on" in refusal.value.reason
    assert engine.closed


class TestLibrarySearch:
    def test_an_explicit_path_that_does_not_exist(self, tmp_path):
        with pytest.raises(zelk.LoadError, match="no engine library at"):
            zelk.Engine(tmp_path / "libPlexa.so")

    def test_a_library_lacking_routines_is_refused_with_their_names(self):
        with pytest.raises(zelk.LoadError, match=r"lacks 39 of its 40 routines: CleanUpDll, CallStartExecution"):
            _library.Library(os.environ["ZELK_PARTIAL_ENGINE"])

    def test_the_packages_own_folder_comes_first(self, tmp_path, monkeypatch):
        shutil.copy(os.environ["ZELK_ENGINE"], tmp_path / _library.LIBRARY_FILE)
        monkeypatch.setattr(_library, "_HERE", str(tmp_path))
        assert _library.find() == str(tmp_path / _library.LIBRARY_FILE)

    def test_the_build_tree_finds_its_own_engine(self):
        assert os.path.samefile(_library.find(), os.environ["ZELK_ENGINE"])

    def test_the_system_path_comes_last(self, tmp_path, monkeypatch):
        monkeypatch.setattr(_library, "_HERE", str(tmp_path))
        monkeypatch.setenv("LD_LIBRARY_PATH", "/first:/second")
        folders = _library.search_folders()
        assert folders[0] == str(tmp_path)
        assert folders.index("/first") < folders.index("/second") < folders.index("/usr/lib")
        with pytest.raises(zelk.LoadError, match=f"no {_library.LIBRARY_FILE} in {tmp_path}, /first, /second"):
            _library.find()
