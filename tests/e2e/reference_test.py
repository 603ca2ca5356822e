"""The game developer's reference (docs/reference/) against what the engine registers.

The engine lists its own registrations: reference/list_api.lua runs as a game and logs every
global C function Lua's standard library does not provide, every class constructor with the
methods of an object it makes, and the other globals it sets. The reference's headings
(format in docs/reference/README.md) must name exactly those.
"""
import re
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase

HERE = Path(__file__).resolve().parent
REFERENCE = HERE.parents[1] / "docs" / "reference"

FUNCTION = re.compile(r"^### `([A-Za-z_]\w*)\(.*\)`\s*$")
METHOD = re.compile(r"^### `([A-Za-z_]\w*):([A-Za-z_]\w*)\(.*\)`\s*$")
SECTION = re.compile(r"^## `([A-Za-z_]\w*)`\s*$")
GROUPS = re.compile(r"`([A-Za-z_]\w*)`")


class Registered:
    """What the engine registers: functions, classes with their methods, other globals."""

    def __init__(self, log):
        self.functions, self.classes, self.globals = set(), {}, set()
        for line in log.splitlines():
            words = line.split()
            if words[:2] == ["api", "function"]:
                self.functions.add(words[2])
            elif words[:2] == ["api", "class"]:
                self.classes.setdefault(words[2], set())
            elif words[:2] == ["api", "method"]:
                self.classes.setdefault(words[2], set()).add(words[3])
            elif words[:2] in (["api", "table"], ["api", "value"]):
                self.globals.add(words[2])


class Reference:
    """What the reference documents, read from its headings."""

    def __init__(self, files):
        self.functions, self.sections, self.methods, self.groups_of = set(), set(), {}, {}
        for path in files:
            section = None
            for line in path.read_text(encoding="utf-8").splitlines():
                if match := SECTION.match(line):
                    section = match.group(1)
                    self.sections.add(section)
                elif line.startswith("## "):
                    section = None
                elif match := METHOD.match(line):
                    self.methods.setdefault(match.group(1), set()).add(match.group(2))
                elif match := FUNCTION.match(line):
                    self.functions.add(match.group(1))
                elif line.startswith("Methods:") and section:
                    self.groups_of[section] = GROUPS.findall(line)


def problems(registered, reference):
    """Every difference between the two, as readable lines."""
    found = []
    for name in sorted(registered.functions - reference.functions):
        found.append(f"function {name} is registered but not documented")
    for name in sorted(reference.functions - registered.functions):
        found.append(f"function {name} is documented but not registered")
    groups = {group for listed in reference.groups_of.values() for group in listed}
    for name, methods in sorted(registered.classes.items()):
        if name not in reference.groups_of:
            found.append(f"class {name} has no section with a Methods: line")
            continue
        documented = set()
        for group in reference.groups_of[name]:
            documented |= reference.methods.get(group, set())
        for method in sorted(methods - documented):
            found.append(f"method {name}:{method} is registered but not documented")
        for method in sorted(documented - methods):
            found.append(f"method {name}:{method} is documented but not registered")
    for name in sorted(set(reference.groups_of) - set(registered.classes)):
        found.append(f"class {name} is documented but not registered")
    for group in sorted(set(reference.methods) - groups):
        found.append(f"method group {group} belongs to no class")
    for name in sorted(registered.globals - reference.sections):
        found.append(f"global {name} is set but not documented")
    for name in sorted(reference.sections - registered.globals - set(registered.classes) -
                       groups):
        found.append(f"section {name} names nothing the engine registers")
    return found


class ReferenceTest(GameTestCase):
    def registered(self):
        self.make_game(BASIC_CONFIG, (HERE / "reference" / "list_api.lua").read_text())
        run = self.run_headless(1)
        self.assertRanCleanly(run)
        registered = Registered(run.log())
        # The lister itself must have seen the engine's API, or every check below is empty.
        self.assertIn("Scene", registered.classes)
        self.assertIn("log", registered.functions)
        self.assertIn("setup", registered.classes["Scene"])
        return registered

    def test_reference_documents_exactly_what_the_engine_registers(self):
        found = problems(self.registered(), Reference(sorted(REFERENCE.glob("*.md"))))
        self.assertEqual(found, [], "docs/reference/ differs from the engine:\n" +
                         "\n".join(found))

    def test_check_reports_each_kind_of_difference(self):
        registered = self.registered()
        reference = Reference(sorted(REFERENCE.glob("*.md")))
        cases = [
            ("a new function", lambda r, d: r.functions.add("gfx_new_thing"),
             "function gfx_new_thing is registered but not documented"),
            ("a new method", lambda r, d: r.classes["TextComponent"].add("set_shadow"),
             "method TextComponent:set_shadow is registered but not documented"),
            ("a new class", lambda r, d: r.classes.setdefault("SpineComponent", {"setup"}),
             "class SpineComponent has no section with a Methods: line"),
            ("a removed function", lambda r, d: r.functions.discard("snd_load"),
             "function snd_load is documented but not registered"),
            ("a removed method", lambda r, d: r.classes["Scene"].discard("sort"),
             "method Scene:sort is documented but not registered"),
            ("a new global table", lambda r, d: r.globals.add("gamepad"),
             "global gamepad is set but not documented"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                changed = Registered("")
                changed.functions = set(registered.functions)
                changed.classes = {k: set(v) for k, v in registered.classes.items()}
                changed.globals = set(registered.globals)
                change(changed, reference)
                self.assertIn(expected, problems(changed, reference))


if __name__ == "__main__":
    unittest.main()
