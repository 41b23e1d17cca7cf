#!/usr/bin/env python3
"""The layer check's rule for the shell: the application, the screens, the probes and the save
include a game system only through its view, <system>/<system>_view.h, and nothing else of it;
the game's core and records stay open to them."""
import os
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, "scripts", "check-layers.sh")

# A small tree: two systems, one with an inner folder, and the core below them.
TREE = {
    "src/game/avatar/avatar_view.h": '#pragma once\n#include "game/avatar/avatar_state.h"\n',
    "src/game/avatar/avatar_state.h": "#pragma once\n",
    "src/game/avatar/body/fall.h": "#pragma once\n",
    "src/game/ships/ships_view.h": "#pragma once\n",
    "src/game/ships/ships_state.h": "#pragma once\n",
    "src/game/core/player.h": "#pragma once\n",
}

# (shell file, its include, refused)
CASES = [
    ("src/app/play.cpp", "game/avatar/avatar_state.h", True),
    ("src/ui/hud.cpp", "game/avatar/body/fall.h", True),
    ("src/save/session.cpp", "game/ships/ships_state.h", True),
    ("src/probe/scene.h", "../game/avatar/avatar_state.h", True),
    ("src/app/play.cpp", "game/avatar/avatar_view.h", False),
    ("src/probe/scene.cpp", "game/ships/ships_view.h", False),
    ("src/save/session.cpp", "game/core/player.h", False),
]


def run_check(tree):
    with tempfile.TemporaryDirectory() as tmp:
        for folder in ("src", "rendu", "tools", "tests", "bench"):
            os.makedirs(os.path.join(tmp, folder), exist_ok=True)
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, path)), exist_ok=True)
            with open(os.path.join(tmp, path), "w") as f:
                f.write(text)
        done = subprocess.run(["bash", CHECK, tmp], capture_output=True, text=True, timeout=300)
        return done.returncode, done.stdout


class ShellSeesSystemsThroughTheirViews(unittest.TestCase):
    def test_an_inner_header_is_refused_and_the_view_taken(self):
        for shell_file, include, refused in CASES:
            with self.subTest(file=shell_file, include=include):
                code, out = run_check(dict(TREE, **{shell_file: f'#include "{include}"\n'}))
                if refused:
                    self.assertEqual(code, 1, out)
                    self.assertIn(f'{shell_file}:1: #include "{include}"', out)
                    self.assertIn("_view.h", out)
                else:
                    self.assertEqual(code, 0, out)

    def test_the_sources_keep_the_rules(self):
        done = subprocess.run(["bash", CHECK], capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
