"""The pytest plugin as a test bench meets it: the fixture, the option, the
Modbus marker, and an engine refusal's reason in the JUnit report."""

import os
import xml.etree.ElementTree as ElementTree

import pytest

pytest_plugins = ["pytester"]

LIBRARY = os.environ["ZELK_ENGINE"]

BENCH = """
import pytest
import zelk

def test_passes(zelk_engine):
    zelk_engine.set_plant(zelk.tf([1], [1, 1]))
    assert zelk_engine.plant.inputs == ("u",)

def test_refused(zelk_engine):
    zelk_engine.load_plant("no-such-plant.txt")

def test_assertion_after_a_critical_message(zelk_engine):
    assert not zelk_engine.ready()
    assert zelk_engine.ready(), "the engine is not ready"

@pytest.mark.zelk_modbus
def test_modbus(zelk_engine):
    assert zelk_engine.physical_ports.device == "MBTCP"
    assert zelk_engine.listen.startswith("127.0.0.1:")
"""


@pytest.fixture
def report(pytester):
    """Runs the bench in a fresh interpreter; answers its outcomes and JUnit cases by name."""
    pytester.makepyfile(test_bench=BENCH)
    result = pytester.runpytest_subprocess("-p", "zelk.pytest_plugin", "--zelk-library", LIBRARY,
                                           "--strict-markers", "--junitxml=report.xml")
    cases = {case.get("name"): case for case in ElementTree.parse(pytester.path / "report.xml").iter("testcase")}
    return result, cases


def test_fixture_marker_and_outcomes(report):
    result, cases = report
    result.assert_outcomes(passed=2, failed=2)
    assert cases["test_passes"].find("failure") is None
    assert cases["test_modbus"].find("failure") is None


def test_a_refusal_fails_with_the_engines_reason_in_the_junit_failure(report):
    failure = report[1]["test_refused"].find("failure")
    reason = "Cannot load a plant from no-such-plant.txt"
    assert "CallLoadPlant refused: " + reason in failure.get("message")
    assert "engine critical messages of this test:\n  " + reason in failure.text


def test_an_assertion_failure_carries_the_critical_messages_of_its_test(report):
    failure = report[1]["test_assertion_after_a_critical_message"].find("failure")
    for text in (failure.get("message"), failure.text):
        assert "the engine is not ready" in text
        assert "Not ready for execution: no plant is set" in text
    # The messages are the test's own: the refusal of another test is not among them.
    assert "no-such-plant.txt" not in failure.text


def test_the_entry_point_and_the_option_name_one_plugin(pytester):
    pytester.makepyfile(test_bench="def test_one(zelk_engine):\n    assert not zelk_engine.closed\n")
    for args in ([], ["-p", "zelk.pytest_plugin"]):
        result = pytester.runpytest_subprocess(*args, "--zelk-library", LIBRARY)
        result.assert_outcomes(passed=1)


def test_the_scripting_guides_first_bench_passes(pytester):
    import re

    with open(os.path.join(os.environ["ZELK_SOURCE_DIR"], "docs", "scripting.md"), encoding="utf-8") as guide:
        bench = re.search(r"Save this as `test_lag.py`:\n\n```python\n(.*?)```", guide.read(), re.S).group(1)
    pytester.makepyfile(test_lag=bench)
    pytester.runpytest_subprocess("--zelk-library", LIBRARY).assert_outcomes(passed=1)
