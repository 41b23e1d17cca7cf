#!/usr/bin/env python3
"""Writes rocket_vessel.json, the hull of the rocket the player sets up from the sky-rocket item.

The rocket is 45 m tall (48 model cells of 0.9375 m) and stands on its foot at y = 0, y up its
axis. Its hull is 151 boxes: an octagonal body shell one cell thick (inner half widths 4 and 5
cells, outer 6) storey by storey, with portholes, the big window of the fourth deck and the side
hatch over the outside ladder; white bands at the decks; a stepped red nose; the engine section
with its bell, pumps and access doors; four red fins on the axes ending in landing pads 10.2 m
out. The floors, ladders and furnishings are built by the game from the deck heights, the
"cabin" plan and the "hatch".

"paint" (read by the drawing only) gives each box a colour: 0 hull grey, 1 red, 2 dark iron,
3 white, 4 copper.

Deterministic: fixed numbers, fixed rounding.

    gen_rocket_vessel.py <output file>
"""
import json
import sys

import safe_write

U = 0.9375  # one model cell
DECKS = [7.97, 14.53, 21.56, 28.59, 35.63]
HATCH = [1.1719, 3.0469, 7.9688, 10.7812, 3.2812, 6.5625]
CABIN = [[-3.75, 3.75, -4.6875, 4.6875], [-4.6875, 4.6875, -3.75, 3.75]]
GREY, RED, DARK, WHITE, COPPER = 0, 1, 2, 3, 4

BODY_BOTTOM = 3 * U  # 2.8125
BODY_TOP = 45 * U  # 42.1875
HEIGHT = 48 * U  # 45.0
IN_ARM, IN_WIDE, OUT = 4 * U, 5 * U, 6 * U  # 3.75, 4.6875, 5.625


class Hull:
    def __init__(self):
        self.boxes = []
        self.paint = []

    def add(self, lo, hi, paint):
        lo, hi = [min(a, b) for a, b in zip(lo, hi)], [max(a, b) for a, b in zip(lo, hi)]
        assert all(h - l > 0.001 for l, h in zip(lo, hi)), (lo, hi)
        self.boxes.append([round(v, 4) for v in lo + hi])
        self.paint.append(paint)


def face(side, a0, a1, y0, y1):
    """A wall piece of one face: along the face from a0 to a1, from y0 to y1, one cell thick."""
    axis, sign = side
    w0, w1 = (IN_WIDE, OUT) if sign > 0 else (-OUT, -IN_WIDE)
    if axis == "x":
        return [w0, y0, a0], [w1, y1, a1]
    return [a0, y0, w0], [a1, y1, w1]


def wall_with_gap(h, side, y0, y1, gap):
    """A storey of a face, around an opening (a0, a1, b0, b1) along the face and up."""
    if gap is None:
        h.add(*face(side, -IN_ARM, IN_ARM, y0, y1), GREY)
        return
    a0, a1, b0, b1 = gap
    h.add(*face(side, -IN_ARM, a0, y0, y1), GREY)
    h.add(*face(side, a1, IN_ARM, y0, y1), GREY)
    h.add(*face(side, a0, a1, y0, b0), GREY)
    h.add(*face(side, a0, a1, b1, y1), GREY)


def body(h):
    storeys = [(DECKS[k], DECKS[k + 1] if k + 1 < len(DECKS) else BODY_TOP) for k in range(len(DECKS))]
    # The first storey begins at the first deck's floor slab, the engine section below it.
    floor = DECKS[0] - 0.35
    storeys[0] = (floor, storeys[0][1])
    # Storey by storey: −x and −z with portholes (the fourth deck's −z with its big window), +z with
    # portholes above the hatch storey, +x blind (the inner ladders stand against it).
    for k, (y0, y1) in enumerate(storeys):
        d = DECKS[k]
        port = (-0.7, 0.7, d + 1.6, d + 2.5)
        wall_with_gap(h, ("x", -1), y0, y1, port)
        wall_with_gap(h, ("z", -1), y0, y1, (-1.65, 1.65, 28.75, 31.6) if k == 3 else port)
        wall_with_gap(h, ("x", 1), y0, y1, None)
        wall_with_gap(h, ("z", 1), y0, y1, (HATCH[0], HATCH[1], DECKS[0], HATCH[3]) if k == 0 else port)
    # The engine section's four faces and the four chamfer columns up the whole body.
    for side in (("x", -1), ("z", -1), ("x", 1), ("z", 1)):
        h.add(*face(side, -IN_ARM, IN_ARM, BODY_BOTTOM, floor), GREY)
    for sx in (-1, 1):
        for sz in (-1, 1):
            h.add([sx * IN_ARM, BODY_BOTTOM, sz * IN_ARM], [sx * IN_WIDE, BODY_TOP, sz * IN_WIDE], GREY)


def bands(h):
    # White bands a little proud of the shell: under the body, at the upper decks and at its top.
    for y in [BODY_BOTTOM + 0.15] + DECKS[1:] + [BODY_TOP - 0.15]:
        for side in (("x", -1), ("z", -1), ("x", 1), ("z", 1)):
            axis, sign = side
            w0, w1 = (OUT, OUT + 0.06) if sign > 0 else (-OUT - 0.06, -OUT)
            if axis == "x":
                h.add([w0, y - 0.15, -IN_ARM], [w1, y + 0.15, IN_ARM], WHITE)
            else:
                h.add([-IN_ARM, y - 0.15, w0], [IN_ARM, y + 0.15, w1], WHITE)


def nose(h):
    # Stepped tiers from the body's top to the tip at 45 m: each a cross of two boxes, the tip one.
    tiers = [(BODY_TOP, 46 * U, 5 * U, 4 * U), (46 * U, 47 * U, 4 * U, 3 * U), (47 * U, 47.5 * U, 2.5 * U, 1.5 * U)]
    for y0, y1, wide, arm in tiers:
        h.add([-wide, y0, -arm], [wide, y1, arm], RED)
        h.add([-arm, y0, -wide], [arm, y1, wide], RED)
    h.add([-U, 47.5 * U, -U], [U, HEIGHT, U], RED)
    # Four sensor stubs on the first tier's shoulders.
    for sx, sz in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c = (4.4 * sx, 4.4 * sz)
        h.add([c[0] - 0.2, 46 * U, c[1] - 0.2], [c[0] + 0.2, 46 * U + 0.5, c[1] + 0.2], DARK)
    # Four manoeuvring thruster blocks on the chamfers under the nose.
    for sx in (-1, 1):
        for sz in (-1, 1):
            x, z = sx * 4.55, sz * 4.55
            h.add([x - 0.35, 39.6, z - 0.35], [x + 0.35, 40.6, z + 0.35], DARK)


def engine(h):
    # The floor under the engine section, a cross like the shell.
    h.add([-OUT, BODY_BOTTOM - 0.4, -IN_ARM], [OUT, BODY_BOTTOM, IN_ARM], DARK)
    h.add([-IN_ARM, BODY_BOTTOM - 0.4, -OUT], [IN_ARM, BODY_BOTTOM, OUT], DARK)
    # The bell: three square rings widening downwards round the nozzle (1.9 up).
    for y0, y1, half in ((1.8, BODY_BOTTOM - 0.4, 1.5), (1.3, 1.8, 1.9), (0.9, 1.3, 2.3)):
        t = 0.3
        h.add([-half, y0, half - t], [half, y1, half], DARK)
        h.add([-half, y0, -half], [half, y1, -half + t], DARK)
        h.add([half - t, y0, -half + t], [half, y1, half - t], DARK)
        h.add([-half, y0, -half + t], [-half + t, y1, half - t], DARK)
    # Four pumps beside the bell, and two access doors on the engine section.
    for sx in (-1, 1):
        for sz in (-1, 1):
            x, z = sx * 3.1, sz * 3.1
            h.add([x - 0.5, 1.2, z - 0.5], [x + 0.5, BODY_BOTTOM - 0.4, z + 0.5], COPPER)
    for x0 in (-3.2, 0.8):
        h.add([x0, 3.6, -OUT - 0.05], [x0 + 2.4, 6.6, -OUT], DARK)


def fins(h):
    # A fin on each axis from the shell out to its landing pad 10.2 m out.
    segments = [(OUT, 7.5, 0.9, 12.0), (7.5, 9.0, 0.45, 8.0), (9.0, 10.5, 0.3, 4.5)]
    for ax, az in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        for r0, r1, y0, y1 in segments:
            a, b = [ax * r0, y0, az * r0], [ax * r1, y1, az * r1]
            if ax == 0:
                a[0], b[0] = -0.1875, 0.1875
            else:
                a[2], b[2] = -0.1875, 0.1875
            h.add(a, b, RED)
        pad_lo, pad_hi = [ax * 9.6, 0.0, az * 9.6], [ax * 10.8, 0.3, az * 10.8]
        if ax == 0:
            pad_lo[0], pad_hi[0] = -0.6, 0.6
        else:
            pad_lo[2], pad_hi[2] = -0.6, 0.6
        h.add(pad_lo, pad_hi, DARK)


def hatch_frame(h):
    x0, x1, y1 = HATCH[0], HATCH[1], HATCH[3]
    h.add([x0 - 0.17, DECKS[0], OUT], [x0, y1 + 0.17, OUT + 0.1], DARK)
    h.add([x1, DECKS[0], OUT], [x1 + 0.17, y1 + 0.17, OUT + 0.1], DARK)
    h.add([x0, y1, OUT], [x1, y1 + 0.17, OUT + 0.1], DARK)


def build():
    h = Hull()
    body(h)
    bands(h)
    nose(h)
    engine(h)
    fins(h)
    hatch_frame(h)
    assert len(h.boxes) == 151, len(h.boxes)
    assert max(b[4] for b in h.boxes) == HEIGHT
    return h


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    h = build()
    lines = ["{",
             '  "source": "tools/gen_catalogues/gen_rocket_vessel.py",',
             f'  "unit": {U},',
             f'  "height": {HEIGHT},',
             '  "solids": [']
    lines += ["    " + json.dumps(b) + ("," if i + 1 < len(h.boxes) else "") for i, b in enumerate(h.boxes)]
    lines += ["  ],",
              '  "paint": ' + json.dumps(h.paint) + ",",
              '  "cabin": ' + json.dumps(CABIN) + ",",
              '  "hatch": ' + json.dumps(HATCH),
              "}"]
    safe_write.write_text(sys.argv[1], "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
