"""Scripted test benches over the ZELK engine library.

    import zelk

    with zelk.Engine() as engine:
        engine.set_plant(zelk.tf([1.0], [0.5, 1.0], frequency=1000))
        engine.add_port("u", "AI2", "input", analog=(-10, 10))
        history = engine.run(3.0)
        info = zelk.step_info(history, "y")
"""

from ._library import LoadError
from .engine import (
    AnalogPort,
    DigitalPort,
    Engine,
    PhysicalPorts,
    PseudoPort,
    Refused,
    Sample,
)
from .history import History, StepInfo, step_info
from .plants import (
    Nonlinear,
    StateSpace,
    Term,
    TfMatrix,
    TransferFunction,
    Zpk,
    ZpkMatrix,
    nonlinear,
    ss,
    tf,
    tf_matrix,
    zpk,
    zpk_matrix,
)

try:  # the build writes the version once, into the distribution's metadata
    from importlib.metadata import PackageNotFoundError, version as _version

    __version__ = _version("zelk")
except PackageNotFoundError:
    __version__ = "unknown"

__all__ = [
    "AnalogPort", "DigitalPort", "Engine", "History", "LoadError", "Nonlinear", "PhysicalPorts", "PseudoPort",
    "Refused", "Sample", "StateSpace", "StepInfo", "Term", "TfMatrix", "TransferFunction", "Zpk", "ZpkMatrix",
    "nonlinear", "ss", "step_info", "tf", "tf_matrix", "zpk", "zpk_matrix",
]
