#!/usr/bin/env python3
"""The capture level script reads every sample format the game can be handed and gives the level
of known signals: the figures of a disk-driver run are only as good as this reading."""
import importlib.util
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "audio_level", "audio_level.py")
spec = importlib.util.spec_from_file_location("audio_level", SCRIPT)
audio_level = importlib.util.module_from_spec(spec)
spec.loader.exec_module(audio_level)

RATE = 1000

# code -> (struct letter, how a value x in -1..1 is stored)
STORE = {
    0: ("b", lambda x: max(-128, min(127, int(x * 128)))),
    1: ("h", lambda x: max(-32768, min(32767, int(x * 32768)))),
    2: ("i", lambda x: max(-2**31, min(2**31 - 1, int(x * 2**31)))),
    3: ("q", lambda x: max(-2**63, min(2**63 - 1, int(x * 2**63)))),
    4: ("B", lambda x: max(-128, min(127, int(x * 128))) + 128),
    5: ("H", lambda x: max(-32768, min(32767, int(x * 32768))) + 32768),
    6: ("I", lambda x: max(-2**31, min(2**31 - 1, int(x * 2**31))) + 2**31),
    7: ("Q", lambda x: max(-2**63, min(2**63 - 1, int(x * 2**63))) + 2**63),
    8: ("f", lambda x: x),
    9: ("d", lambda x: x),
}


def encode(fmt, frames):
    """frames: list of per-frame tuples of channel values."""
    letter, store = STORE[fmt]
    values = [store(x) for frame in frames for x in frame]
    return struct.pack("<%d%s" % (len(values), letter), *values)


def square(amplitude, seconds, channels=1, silent_channels=()):
    out = []
    for i in range(int(seconds * RATE)):
        x = amplitude if i % 2 == 0 else -amplitude
        out.append(tuple(0.0 if c in silent_channels else x for c in range(channels)))
    return out


def sine(amplitude, seconds, freq=50.0):
    return [(amplitude * math.sin(2 * math.pi * freq * i / RATE),) for i in range(int(seconds * RATE))]


def silence(seconds, channels=1):
    return [(0.0,) * channels for _ in range(int(seconds * RATE))]


class Levels(unittest.TestCase):
    def test_every_format_reads_silence_then_a_half_scale_square(self):
        # Silence in the unsigned formats is the midpoint, which must read as -inf, not as a
        # full-scale offset.
        for fmt in sorted(STORE):
            with self.subTest(fmt=fmt):
                data = encode(fmt, silence(1.0) + square(0.5, 1.0))
                rows = audio_level.levels(data, 1, RATE, fmt, 1.0)
                self.assertEqual([r[0] for r in rows], [0.0, 1.0])
                self.assertEqual(rows[0][1:], (float("-inf"), float("-inf")))
                self.assertAlmostEqual(rows[1][1], -6.02, delta=0.05)
                self.assertAlmostEqual(rows[1][2], -6.02, delta=0.05)

    def test_signal_shapes_and_channels(self):
        cases = [
            # (name, frames, channels, window, expected rows of (start, rms, peak))
            ("sine rms is 3 dB under its peak", sine(0.5, 1.0), 1, 1.0, [(0.0, -9.03, -6.02)]),
            ("one silent channel of two halves the power",
             square(0.5, 1.0, channels=2, silent_channels=(0,)), 2, 1.0, [(0.0, -9.03, -6.02)]),
            ("windows of half a second",
             silence(0.5) + square(0.25, 0.5), 1, 0.5, [(0.0, None, None), (0.5, -12.04, -12.04)]),
            ("a short last window is measured alone",
             square(0.5, 1.0) + square(0.1, 0.25), 1, 1.0, [(0.0, -6.02, -6.02), (1.0, -20.0, -20.0)]),
        ]
        for name, frames, channels, window, expected in cases:
            with self.subTest(name):
                rows = audio_level.levels(encode(8, frames), channels, RATE, 8, window)
                self.assertEqual(len(rows), len(expected))
                for row, want in zip(rows, expected):
                    self.assertAlmostEqual(row[0], want[0], places=6)
                    for got, level in zip(row[1:], want[1:]):
                        if level is None:
                            self.assertEqual(got, float("-inf"))
                        else:
                            self.assertAlmostEqual(got, level, delta=0.05)

    def test_a_trailing_partial_frame_is_ignored(self):
        data = encode(1, square(0.5, 1.0, channels=2)) + struct.pack("<h", 32767)
        rows = audio_level.levels(data, 2, RATE, 1, 1.0)
        self.assertEqual(len(rows), 1)
        self.assertAlmostEqual(rows[0][2], -6.02, delta=0.05)

    def test_the_command_line_prints_the_table_and_refuses_bad_counts(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "capture.raw")
            with open(path, "wb") as f:
                f.write(encode(5, silence(1.0) + square(0.5, 1.0)))
            run = subprocess.run([sys.executable, SCRIPT, path, "--channels", "1", "--rate", str(RATE),
                                  "--format", "5"], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.splitlines(), ["second\trms_db\tpeak_db", "0.0\t-inf\t-inf",
                                                       "1.0\t-6.0\t-6.0"])
            bad = subprocess.run([sys.executable, SCRIPT, path, "--channels", "0", "--rate", str(RATE),
                                  "--format", "5"], capture_output=True, text=True)
            self.assertNotEqual(bad.returncode, 0)


if __name__ == "__main__":
    unittest.main()
