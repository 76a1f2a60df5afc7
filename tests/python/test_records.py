"""The ctypes records equal the C ones: every size and every field offset
against the layout the build printed from abi/records.h, and every record
and field of that header present in it."""

import ctypes
import os
import re

import pytest

from zelk import _records
from conftest import SOURCE_DIR

LAYOUT = {spec["name"]: spec for spec in _records.LAYOUT["records"]}


def header_records():
    """struct name -> field names, read from abi/records.h's text."""
    with open(os.path.join(SOURCE_DIR, "abi", "records.h"), encoding="utf-8") as file:
        text = re.sub(r"//[^\n]*", "", file.read())
    records = {}
    for name, body in re.findall(r"struct\s+(\w+)\s*\{(.*?)\};", text, re.S):
        records[name] = re.findall(r"(\w+)\s*(?:\[[^\]]*\])*\s*;", body)
    return records


@pytest.mark.parametrize("name", sorted(LAYOUT))
def test_ctypes_record_matches_c_layout(name):
    spec = LAYOUT[name]
    record = _records.RECORDS[name]
    assert ctypes.sizeof(record) == spec["size"]
    assert _records.DTYPES[name].itemsize == spec["size"]
    for field in spec["fields"]:
        assert getattr(record, field["name"]).offset == field["offset"], field["name"]
        assert getattr(record, field["name"]).size == field["size"], field["name"]
        assert _records.DTYPES[name].fields[field["name"]][1] == field["offset"], field["name"]


def test_layout_lists_every_record_and_field_of_the_header():
    header = header_records()
    assert set(header) == set(LAYOUT)
    for name, fields in header.items():
        assert [f["name"] for f in LAYOUT[name]["fields"]] == fields, name


def test_layout_lists_the_forty_routines_and_the_history_extension():
    routines = _records.LAYOUT["routines"]
    assert len(routines) == 40
    by_name = {r["name"]: r for r in routines + _records.LAYOUT["extensions"]}
    assert by_name["CallSetIOUpdateMethod"] == {"name": "CallSetIOUpdateMethod", "result": "uint8",
                                                "parameters": ["int32", "int32"]}
    assert by_name["CallFetchIOHistory"]["parameters"] == ["IoSnapshot*", "int32"]
    assert by_name["CallSetInitialConditions"]["parameters"] == ["float32*"]


@pytest.mark.parametrize("gap", ["inner", "end"])
def test_a_layout_with_a_gap_is_refused(gap, monkeypatch):
    spec = {"name": "Broken", "size": 8, "fields": [
        {"name": "A", "offset": 0, "size": 4, "type": "int32", "shape": []},
        {"name": "B", "offset": 4 if gap == "end" else 6, "size": 2, "type": "int16", "shape": []}]}
    monkeypatch.setattr(_records, "RECORDS", dict(_records.RECORDS))
    monkeypatch.setattr(_records, "DTYPES", dict(_records.DTYPES))
    with pytest.raises(ImportError, match="Broken"):
        _records._build(spec)
