"""Fixtures the package's suites share: the source tree's examples and a spy
on the engine library that records every routine called through it."""

import os

import pytest

SOURCE_DIR = os.environ.get("ZELK_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
EXAMPLES = os.path.join(SOURCE_DIR, "examples")


def example(name):
    return os.path.join(EXAMPLES, name)


class LibrarySpy:
    """Stands in for the loaded library: forwards each routine and records its name."""

    def __init__(self, library):
        self._library = library
        self.calls = []

    def __getattr__(self, name):
        routine = getattr(self._library, name)
        if routine is None or not name[:1].isupper():
            return routine

        def call(*args):
            self.calls.append(name)
            return routine(*args)

        return call


@pytest.fixture
def spy(zelk_engine, monkeypatch):
    """The fixture's engine with its library replaced by a LibrarySpy."""
    recorder = LibrarySpy(zelk_engine._lib)
    monkeypatch.setattr(zelk_engine, "_lib", recorder)
    return recorder


@pytest.fixture
def motor(zelk_engine):
    """The DC motor example loaded with its port map (u on the AI0 sine)."""
    zelk_engine.load_plant(example("dc_motor.txt"))
    zelk_engine.load_ports(example("dc_motor.prt"))
    zelk_engine.fetch_info()
    return zelk_engine
