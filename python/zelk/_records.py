"""The engine's records as ctypes structures, built from the layout the build
wrote from the C headers (``_layout.json`` beside this file).

Nothing here repeats a size or an offset: each structure is assembled from
the layout's fields in order, and a layout with a gap between two fields or
after the last one is refused, since ctypes would then lay the record out
differently from the engine.
"""

import ctypes
import json
import os

import numpy as np

_HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUT_FILE = os.path.join(_HERE, "_layout.json")

_SCALARS = {
    "float32": (ctypes.c_float, "<f4"),
    "float64": (ctypes.c_double, "<f8"),
    "int32": (ctypes.c_int32, "<i4"),
    "int16": (ctypes.c_int16, "<i2"),
    "uint8": (ctypes.c_uint8, "u1"),
    "char": (ctypes.c_char, "S1"),
}


def _load_layout():
    try:
        with open(LAYOUT_FILE, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError) as error:
        raise ImportError(f"cannot read the record layout {LAYOUT_FILE}: {error}") from error


LAYOUT = _load_layout()
CONSTANTS = dict(LAYOUT["constants"])
RECORDS = {}  # name -> ctypes.Structure subclass
DTYPES = {}  # name -> numpy dtype of the same bytes


def _element(type_name):
    if type_name in _SCALARS:
        return _SCALARS[type_name]
    return RECORDS[type_name], DTYPES[type_name]


def _build(spec):
    fields = []
    names, formats, offsets = [], [], []
    at = 0
    for field in spec["fields"]:
        if field["offset"] != at:
            raise ImportError(
                f"record layout {LAYOUT_FILE}: {spec['name']}.{field['name']} lies at {field['offset']}, "
                f"the fields before it end at {at}"
            )
        ctype, dtype = _element(field["type"])
        for extent in reversed(field["shape"]):
            ctype = ctype * extent
        fields.append((field["name"], ctype))
        names.append(field["name"])
        formats.append((dtype, tuple(field["shape"])) if field["shape"] else dtype)
        offsets.append(field["offset"])
        at += field["size"]
    if at != spec["size"]:
        raise ImportError(f"record layout {LAYOUT_FILE}: the fields of {spec['name']} end at {at}, not at {spec['size']}")
    structure = type(spec["name"], (ctypes.Structure,), {"_fields_": fields, "__module__": __name__})
    RECORDS[spec["name"]] = structure
    DTYPES[spec["name"]] = np.dtype({"names": names, "formats": formats, "offsets": offsets, "itemsize": spec["size"]})


for _spec in LAYOUT["records"]:
    _build(_spec)

globals().update(RECORDS)

# The initial-condition array: a plain run of floats, no record.
InitialConditions = ctypes.c_float * CONSTANTS["MaxInitialConditions"]
