"""zelk-run as CI runs it: exit codes, the engine's messages as lines, the
IO log, a clean stop on SIGINT and SIGTERM, the progress line only on a
terminal."""

import os
import pty
import select
import signal
import socket
import subprocess
import time

import pytest

from conftest import example

SCRIPT = os.environ["ZELK_RUN_SCRIPT"]
LIBRARY = os.environ["ZELK_ENGINE"]
MOTOR = [example("dc_motor.txt"), "--ports", example("dc_motor.prt")]


def zelk_run(*args, **options):
    return subprocess.run([SCRIPT, *args, "--library", LIBRARY], capture_output=True, text=True, timeout=60, **options)


def test_a_run_writes_its_io_log_and_exits_0(tmp_path):
    log = tmp_path / "out.csv"
    done = zelk_run(*MOTOR, "--seconds", "0.5", "--io-log", str(log), "--method", "backward")
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "info: Simulated engine ready: device SIMDAQ"
    assert any(line.startswith("info: Run started: 100 Hz, backward") for line in lines)
    assert any(line.startswith("info: Run stopped at t = ") for line in lines)
    assert "\r" not in done.stdout and done.stderr == ""  # no progress line off a terminal
    rows = log.read_text().splitlines()
    assert rows[0] == "run,time_ms,u,y"
    assert len(rows) > 50 and rows[1].startswith("1,0,")


@pytest.mark.parametrize("args, reason", [
    (["missing.txt"], "Cannot load a plant from missing.txt"),
    ([example("dc_motor.txt"), "--ports", "missing.prt", "--seconds", "0.1"], "Cannot load a port mapping"),
    ([example("dc_motor.txt"), "--io-log", "/nonexistent/out.csv", "--seconds", "0.1"], "/nonexistent/out.csv"),
])
def test_a_critical_message_exits_1_and_is_printed(args, reason):
    done = zelk_run(*args)
    assert done.returncode == 1
    assert "critical: " in done.stderr and reason in done.stderr


def test_a_library_that_cannot_be_loaded_exits_1(tmp_path):
    done = subprocess.run([SCRIPT, example("dc_motor.txt"), "--library", str(tmp_path / "libPlexa.so")],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 1 and "no engine library at" in done.stderr


@pytest.mark.parametrize("args, complaint", [
    (["--method", "euler"], "--method: invalid choice: 'euler'"),
    (["--device", "serial"], "--device: invalid choice: 'serial'"),
    (["--seconds", "-1"], "--seconds: '-1' is not above 0"),
    (["--seconds", "soon"], "is not a number of seconds"),
    (["--device", "modbus", "--listen", "localhost"], "is not ADDRESS:PORT"),
    (["--listen", "127.0.0.1:1502"], "--listen needs --device modbus"),
    (["--frobnicate"], "unrecognized arguments: --frobnicate"),
    ([], None),
])
def test_bad_arguments_exit_2(args, complaint):
    plant = [] if complaint is None else [example("dc_motor.txt")]
    done = zelk_run(*plant, *args)
    assert done.returncode == 2
    assert done.stdout == ""
    assert (complaint or "the following arguments are required: PLANT") in done.stderr


def test_help_explains_each_option():
    done = subprocess.run([SCRIPT, "--help"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0
    for option in ("--ports", "--seconds", "--method", "--io-log", "--device", "--listen", "--library"):
        assert option in done.stdout


def wait_for(stream_read, text, timeout=20):
    seen = ""
    deadline = time.monotonic() + timeout
    while text not in seen and time.monotonic() < deadline:
        seen += stream_read()
    assert text in seen, seen
    return seen


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
def test_a_signal_stops_the_run_cleanly(tmp_path, signum):
    log = tmp_path / "out.csv"
    process = subprocess.Popen([SCRIPT, *MOTOR, "--io-log", str(log), "--library", LIBRARY],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    os.set_blocking(process.stdout.fileno(), True)
    wait_for(process.stdout.readline, "Run thread:")
    process.send_signal(signum)
    out, err = process.communicate(timeout=20)
    assert process.returncode == 0, err
    assert "info: Run stopped at t = " in out
    assert "info: IO logging stopped" in out
    assert log.read_text().startswith("run,time_ms,u,y\n")


def test_a_terminal_gets_a_progress_line():
    leader, follower = pty.openpty()
    process = subprocess.Popen([SCRIPT, *MOTOR, "--seconds", "1.5", "--library", LIBRARY], stdout=follower,
                               stderr=subprocess.DEVNULL)
    os.close(follower)

    def read():
        ready, _, _ = select.select([leader], [], [], 0.5)
        try:
            return os.read(leader, 4096).decode() if ready else ""
        except OSError:  # the terminal closed with the program
            return "\n(closed)"

    seen = wait_for(read, "(closed)")
    os.close(leader)
    assert process.wait(timeout=20) == 0
    assert "\r\x1b[Krun time " in seen and " of 1.5 s" in seen
    assert "info: Run stopped at" in seen


def test_output_that_cannot_be_written_stops_the_run_and_exits_1():
    with open("/dev/full", "w") as full:
        done = subprocess.run([SCRIPT, *MOTOR, "--library", LIBRARY], stdout=full, stderr=subprocess.PIPE, text=True,
                              timeout=60)
    assert done.returncode == 1
    assert done.stderr == "zelk-run: cannot write the engine's messages to standard output (No space left on device); " \
                          "the run was stopped\n"


def test_the_modbus_device_listens_where_it_is_told():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    done = zelk_run(example("dc_motor.txt"), "--ports", example("dc_motor_modbus.prt"), "--seconds", "0.3",
                    "--device", "modbus", "--listen", f"127.0.0.1:{port}")
    assert done.returncode == 0, done.stderr
    assert f"info: Simulated engine ready: device MBTCP, Modbus TCP server on 127.0.0.1:{port}" in done.stdout


def test_a_modbus_address_in_use_exits_1():
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        done = zelk_run(example("dc_motor.txt"), "--seconds", "0.3", "--device", "modbus",
                        "--listen", f"127.0.0.1:{taken.getsockname()[1]}")
    assert done.returncode == 1
    assert "critical: Cannot listen on 127.0.0.1:" in done.stderr
