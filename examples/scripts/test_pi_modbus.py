"""A PI controller in Python closes the loop around the DC motor over Modbus TCP.

The engine serves the motor of ../dc_motor.txt on its Modbus device
(../dc_motor_modbus.prt: u, the armature voltage, on AI0, holding registers
0-1; y, the speed, on AO0, input registers 0-1; float32, high word first).
The controller reads the speed and writes the voltage 100 times a second;
the speed must settle at its set point.

    pytest -p zelk.pytest_plugin examples/scripts/test_pi_modbus.py

The marker zelk_modbus gives the test an engine with the Modbus device on a
free loopback port; zelk_engine.listen says which.
"""

import os
import struct
import time

import pytest

pymodbus_client = pytest.importorskip("pymodbus.client")

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
KP, KI = 0.7, 4.0  # V per rad/s, V per rad
SET_POINT = 5.0  # rad/s
RATE = 100  # controller samples a second
SECONDS = 4.0
BAND = 0.05  # rad/s, over the last half second


class Controller:
    """PI with the output and the integral limited to the AI0 range of +-10 V."""

    def __init__(self):
        self.integral = 0.0

    def __call__(self, speed):
        error = SET_POINT - speed
        self.integral = min(10.0, max(-10.0, self.integral + KI * error / RATE))
        return min(10.0, max(-10.0, KP * error + self.integral))


def read_float(client, address):
    reply = client.read_input_registers(address, 2, slave=1)
    assert not reply.isError(), reply
    return struct.unpack(">f", struct.pack(">HH", *reply.registers))[0]


def write_float(client, address, value):
    reply = client.write_registers(address, list(struct.unpack(">HH", struct.pack(">f", value))), slave=1)
    assert not reply.isError(), reply


@pytest.mark.zelk_modbus
def test_pi_controller_holds_the_speed_at_its_set_point(zelk_engine):
    zelk_engine.load_plant(os.path.join(EXAMPLES, "dc_motor.txt"))
    zelk_engine.load_ports(os.path.join(EXAMPLES, "dc_motor_modbus.prt"))
    host, port = zelk_engine.listen.split(":")
    client = pymodbus_client.ModbusTcpClient(host, port=int(port))
    assert client.connect()
    control = Controller()
    speeds = []
    zelk_engine.start()
    try:
        release = time.monotonic()
        for _ in range(int(SECONDS * RATE)):
            speed = read_float(client, 0)
            write_float(client, 0, control(speed))
            speeds.append(speed)
            release += 1.0 / RATE
            time.sleep(max(0.0, release - time.monotonic()))
    finally:
        zelk_engine.stop()
        client.close()

    last = speeds[-RATE // 2:]
    assert max(abs(speed - SET_POINT) for speed in last) <= BAND, f"last half second: {min(last):.3f} to {max(last):.3f}"
