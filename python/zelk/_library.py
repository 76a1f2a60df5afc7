"""Finding and loading the engine library, as the panel's loader does.

The library is looked for, in this order: the path the caller names; this
package's own folder; the folder the build or the installation recorded in
``_install.json`` (the build's ``bin/`` in a build tree, ``<prefix>/lib/zelk``
once installed, the place the panel's ``../lib/zelk`` rule gives for the
program); the system's library path (``LD_LIBRARY_PATH``, the folders of
``/etc/ld.so.conf.d``, ``/lib``, ``/usr/lib``). Every routine is looked up at
load; a library lacking any of them is refused with their names. The
extensions are looked up too and may be absent.
"""

import ctypes
import json
import os

from . import _records

_HERE = os.path.dirname(os.path.abspath(__file__))

LIBRARY_FILE = "Plexa.dll" if os.name == "nt" else "libPlexa.so"

ROUTINES = [routine["name"] for routine in _records.LAYOUT["routines"]]
EXTENSIONS = [routine["name"] for routine in _records.LAYOUT["extensions"]]


class LoadError(OSError):
    """The engine library cannot be found or loaded, or lacks routines."""


def _ctype(type_name):
    if type_name == "void":
        return None
    if type_name == "string":
        return ctypes.c_char_p
    if type_name == "string*":
        return ctypes.POINTER(ctypes.c_char_p)
    if type_name.endswith("*"):
        element = type_name[:-1]
        if element in _records.RECORDS:
            return ctypes.POINTER(_records.RECORDS[element])
        return ctypes.POINTER(_records._SCALARS[element][0])
    return _records._SCALARS[type_name][0]


def _hinted_folder():
    """The library folder the build or the installation wrote down, if any."""
    try:
        with open(os.path.join(_HERE, "_install.json"), encoding="utf-8") as file:
            folder = json.load(file).get("library_folder")
    except (OSError, ValueError):
        return None
    if not folder:
        return None
    return os.path.normpath(os.path.join(_HERE, folder))


def system_folders():
    folders = [f for f in os.environ.get("LD_LIBRARY_PATH", "").split(":") if f]
    conf = "/etc/ld.so.conf.d"
    try:
        names = sorted(n for n in os.listdir(conf) if n.endswith(".conf"))
    except OSError:
        names = []
    for name in names:
        try:
            with open(os.path.join(conf, name), encoding="utf-8", errors="replace") as file:
                for line in file:
                    line = line.split("#", 1)[0].strip()
                    if line.startswith("/"):
                        folders.append(line)
        except OSError:
            continue
    folders += ["/lib", "/usr/lib"]
    return list(dict.fromkeys(folders))


def search_folders():
    """The folders looked in, in order, when no path is named."""
    own = [_HERE]
    hinted = _hinted_folder()
    if hinted:
        own.append(hinted)
    return list(dict.fromkeys(own + system_folders()))


def find(explicit=None):
    """The path of the engine library to load."""
    if explicit is not None:
        path = os.fspath(explicit)
        if not os.path.isfile(path):
            raise LoadError(f"no engine library at {path}")
        return os.path.abspath(path)
    folders = search_folders()
    for folder in folders:
        path = os.path.join(folder, LIBRARY_FILE)
        if os.path.isfile(path):
            return path
    raise LoadError(f"no {LIBRARY_FILE} in {', '.join(folders)}")


class Library:
    """The routines of one loaded engine library as ctypes functions.

    Each routine is an attribute of its own name with its argument and result
    types set from the layout; an extension the library lacks is None.
    """

    def __init__(self, path):
        self.path = path
        loader = ctypes.WinDLL if os.name == "nt" else ctypes.CDLL
        try:
            self._dll = loader(path)
        except OSError as error:
            raise LoadError(f"cannot load the engine library {path}: {error}") from error
        missing = []
        for spec in _records.LAYOUT["routines"] + _records.LAYOUT["extensions"]:
            try:
                function = getattr(self._dll, spec["name"])
            except AttributeError:
                if spec["name"] in ROUTINES:
                    missing.append(spec["name"])
                setattr(self, spec["name"], None)
                continue
            function.restype = _ctype(spec["result"])
            function.argtypes = [_ctype(p) for p in spec["parameters"]]
            setattr(self, spec["name"], function)
        if missing:
            raise LoadError(
                f"the engine library {path} lacks {len(missing)} of its {len(ROUTINES)} routines: {', '.join(missing)}"
            )


_loaded = {}


def load(path):
    """The library at `path`, loaded once per process (the OS shares it anyway)."""
    if path not in _loaded:
        _loaded[path] = Library(path)
    return _loaded[path]
