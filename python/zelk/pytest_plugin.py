"""pytest plugin: a fresh engine per test, and the engine's reasons in failures.

Loaded with ``pytest -p zelk.pytest_plugin``, or through the package's
``pytest11`` entry point of the same name once installed. It gives

- the fixture ``zelk_engine``: a ``zelk.Engine`` opened for the test and
  terminated after it;
- the option ``--zelk-library PATH``: the engine library the fixture loads;
- the marker ``zelk_modbus``: the test's engine uses the Modbus TCP device,
  listening on a free loopback port (``zelk_engine.listen`` says which);
- in a failing test's report, the engine's critical messages of that test,
  in the failure text itself, so ``--junitxml`` carries them to CI.

The package itself is imported only when a test asks for the fixture.
"""

import socket

import pytest

_ENGINE_KEY = pytest.StashKey()
# Tries at a free port: another process may take the one found before the
# engine binds it.
_LISTEN_TRIES = 5


def pytest_addoption(parser):
    group = parser.getgroup("zelk", "ZELK engine")
    group.addoption("--zelk-library", metavar="PATH", default=None,
                    help="the engine library the zelk_engine fixture loads (default: the package's search)")


def pytest_configure(config):
    config.addinivalue_line("markers", "zelk_modbus: the test's engine serves its ports over Modbus TCP "
                                       "(the zelk_engine fixture listens on a free loopback port)")


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def zelk_engine(request):
    """A zelk.Engine opened for this test (InitDll) and terminated after it."""
    import zelk

    library = request.config.getoption("zelk_library")
    modbus = request.node.get_closest_marker("zelk_modbus") is not None
    tries = _LISTEN_TRIES if modbus else 1
    for attempt in range(tries):
        options = {"device": "modbus", "listen": f"127.0.0.1:{_free_port()}"} if modbus else {}
        engine = zelk.Engine(library, **options)
        try:
            engine.open()
            break
        except zelk.Refused:
            if attempt + 1 == tries:
                raise
    request.node.stash[_ENGINE_KEY] = engine
    try:
        yield engine
    finally:
        engine.close()


def _critical_text(engine):
    if not engine.closed:
        engine.fetch_critical()  # moves what still waits into critical_seen
    if not engine.critical_seen:
        return ""
    lines = "\n".join(f"  {text}" for text in engine.critical_seen)
    return f"engine critical messages of this test:\n{lines}"


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    engine = item.stash.get(_ENGINE_KEY, None)
    if engine is None or not report.failed:
        return
    text = _critical_text(engine)
    if not text:
        return
    longrepr = report.longrepr
    # The reasons go into the failure text proper: junitxml writes the
    # crash message and str(longrepr), and drops report sections.
    crash = getattr(longrepr, "reprcrash", None)
    if crash is not None and hasattr(longrepr, "addsection"):
        crash.message = f"{crash.message}\n{text}"
        longrepr.addsection("zelk engine", text)
    else:
        report.longrepr = f"{longrepr}\n{text}"
