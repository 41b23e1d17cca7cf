#!/usr/bin/env python3
"""Writes the ships' part layouts and the part size table.

    gen_ship_layouts.py <output folder>

writes into the folder:
- ship-layout-sloop.json, ship-layout-cog.json, ship-layout-galleon.json: each ship's props (stores,
  lanterns, masts in sections, yards, stays and shrouds, sails, gunports, cannons ...), placed on
  the hull by a 4x4 matrix in the ship's frame in metres (x starboard, y up from the keel, -z toward
  the bow), in the shape the game reads ("ship", "note", "parts");
- rowboat-layout.json: the rowboat's three deck props;
- ship-part-sizes.json: the extents (x, y, z) of every "shippart-" and "shipreuse-" model; the
  model generator builds each model to exactly these extents, its foot centred on its origin.

The hull shapes are those of gen_ships.py (the same beam curve, deck heights and masts), so the
props stand on the deck, hang inside the rails and follow the masts. Deterministic: no
randomness, fixed rounding.
"""
import json
import math
import os
import sys

import safe_write

# Model extents: x across, y up (the model's height), z along. Sails of a fore-and-aft rig lie
# along z, square sails across x.
SIZES = {
    "shippart-anchor": (1.6, 2.2, 0.35),
    "shippart-barrel": (0.7506, 0.9906, 0.675),
    "shippart-bed": (1.2, 0.8, 2.1),
    "shippart-bell": (0.5, 0.9, 0.5),
    "shippart-bench": (1.8, 0.5, 0.45),
    "shippart-bucket-mop": (0.5, 1.4, 0.4),
    "shippart-bunk": (1.0, 1.6, 2.0),
    "shippart-cannon": (0.8, 0.8, 2.4),
    "shippart-capstan": (1.2, 1.1, 1.2),
    "shippart-cargo-pile": (1.8, 1.2, 1.6),
    "shippart-chair": (0.55, 1.0, 0.55),
    "shippart-chart-table": (1.2, 1.0, 0.9),
    "shippart-chest": (1.0, 0.7, 0.6),
    "shippart-crate": (0.9, 0.9, 0.9),
    "shippart-crows-nest": (2.2, 1.4, 2.2),
    "shippart-figurehead": (0.8, 2.4, 2.0),
    "shippart-fish-crate": (0.8, 0.35, 0.55),
    "shippart-flag": (0.08, 1.6, 2.4),
    "shippart-gunport-lid": (0.15, 0.8, 0.8),
    "shippart-hammock": (0.9, 0.5, 2.0),
    "shippart-hatch-grating": (1.6, 0.2, 1.6),
    "shippart-ladder": (0.8, 3.5, 0.3),
    "shippart-lantern": (0.35, 0.6, 0.35),
    "shippart-mast-section": (0.85, 6.0, 0.9175),
    "shippart-mast-top": (0.6, 4.0, 0.6),
    "shippart-net-pile": (1.4, 0.5, 1.2),
    "shippart-oar-rack": (0.4, 1.2, 2.6),
    "shippart-pennant": (0.05, 0.5, 3.0),
    "shippart-pin-rail": (0.25, 0.9, 1.8),
    "shippart-powder-kegs": (1.1, 0.8, 0.8),
    "shippart-railing": (0.12, 1.0, 3.0),
    "shippart-ratlines": (0.2, 12.0, 3.0),
    "shippart-rope": (0.08, 8.0, 0.08),
    "shippart-rope-coil": (0.8, 0.25, 0.8),
    "shippart-rudder": (0.4, 5.0, 1.6),
    "shippart-sacks": (1.2, 0.6, 0.9),
    "shippart-sail-cog": (10.0, 11.0, 1.2),
    "shippart-sail-jib": (0.5, 12.0, 8.0),
    "shippart-sail-lateen": (0.6, 10.0, 12.0),
    "shippart-sail-main": (0.7523, 15.0, 7.09),
    "shippart-sail-square": (14.0, 10.0, 1.2),
    "shippart-sail-topsail": (11.0, 7.0, 1.0),
    "shippart-shelves": (1.2, 1.6, 0.4),
    "shippart-ships-wheel-pedestal": (0.6, 1.1, 0.6),
    "shippart-stern-lantern": (0.6, 1.0, 0.6),
    "shippart-stern-window": (2.0, 1.2, 0.15),
    "shippart-stove": (0.9, 1.0, 0.8),
    "shippart-table": (1.4, 0.8, 0.9),
    "shippart-yard": (12.0, 0.5, 0.4513),
    "shipreuse-barrels": (0.74, 0.98, 0.68),
    "shipreuse-crates": (0.88, 0.88, 0.88),
    "shipreuse-lantern": (0.32, 0.56, 0.32),
    "shipreuse-rope-coil": (0.76, 0.24, 0.76),
}

REUSE = {
    "shippart-barrel": "shipreuse-barrels",
    "shippart-crate": "shipreuse-crates",
    "shippart-lantern": "shipreuse-lantern",
    "shippart-rope-coil": "shipreuse-rope-coil",
}

# The hulls in metres (gen_ships.py's units times its scale).
HULLS = {
    "ship-sloop": dict(scale=3.0, z=(-4.5, 4.5), half_beam=1.5, waterline=0.3, deck=1.75, masts=[(0.0, 8.0)],
                       wheel=(0, 2.0625, 3.275)),
    "ship-cog": dict(scale=3.0, z=(-6.0, 6.0), half_beam=12.19 / 3.0 / 2.0, waterline=0.325, deck=2.25,
                     masts=[(-0.5, 8.0)], wheel=(-0.625, 3.3125, 2.65)),
    "ship-galleon": dict(scale=2.6, z=(-11.5, 58.54 / 2.6 - 11.5), half_beam=15.90 / 2.6 / 2.0,
                         waterline=0.9028, deck=4.0, masts=[(-6.0, 17.5), (0.5, 21.667), (6.0, 15.0)],
                         wheel=(0, 7.2917, 7.6111)),
}


def r5(v):
    return float(f"{v:.5f}") + 0.0


class Hull:
    def __init__(self, name):
        h = HULLS[name]
        s = h["scale"]
        self.z0, self.z1 = h["z"][0] * s, h["z"][1] * s
        self.half_beam = h["half_beam"] * s
        self.deck = h["deck"] * s
        self.waterline = h["waterline"] * s
        self.masts = [(z * s, top * s) for z, top in h["masts"]]
        self.wheel = tuple(v * s for v in h["wheel"])
        self.length = self.z1 - self.z0

    def width(self, z):
        mid, half = (self.z0 + self.z1) / 2, (self.z1 - self.z0) / 2
        u = min(abs(z - mid) / half, 1.0)
        return self.half_beam * max(0.18, math.sqrt(1.0 - u ** 2.2))

    def at(self, f):
        """The station a share f of the length from the bow."""
        return self.z0 + f * self.length


def matrix(t, scale=(1.0, 1.0, 1.0), yaw=0.0, axes=None):
    """Column-major T * R * S: R a turn by `yaw` about y, or the given axis columns."""
    if axes is None:
        c, s = math.cos(yaw), math.sin(yaw)
        axes = ((c, 0.0, -s), (0.0, 1.0, 0.0), (s, 0.0, c))
    cols = [[a * k for a in axis] for axis, k in zip(axes, scale)]
    out = []
    for col in cols:
        out += [r5(v) for v in col] + [0.0]
    return out + [r5(t[0]), r5(t[1]), r5(t[2]), 1.0]


def along(a, b, model):
    """The model's y axis stretched from point a to point b; x kept horizontal where it can."""
    d = [b[i] - a[i] for i in range(3)]
    length = math.sqrt(sum(v * v for v in d))
    y = [v / length for v in d]
    helper = (0.0, 0.0, 1.0) if abs(y[2]) < 0.9 else (1.0, 0.0, 0.0)
    x = [y[1] * helper[2] - y[2] * helper[1], y[2] * helper[0] - y[0] * helper[2],
         y[0] * helper[1] - y[1] * helper[0]]
    n = math.sqrt(sum(v * v for v in x))
    x = [v / n for v in x]
    z = [x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]]
    return matrix(a, (1.0, length / SIZES[model][1], 1.0), axes=(x, y, z))


class Layout:
    def __init__(self, ship):
        self.ship = ship
        self.parts = []

    def add(self, family, model, m, attach=None, sail=-1, pivot=0.0):
        alts = [{"model": model, "m": m}]
        if model in REUSE:
            alts.append({"model": REUSE[model], "m": m})
        part = {"family": family, "alts": alts, "pivot": pivot, "sail": sail, "debris": True}
        if attach is not None:
            part["attach"] = attach
        self.parts.append(part)

    def rest(self, family, model, x, y, z, yaw=0.0, scale=(1.0, 1.0, 1.0)):
        self.add(family, model, matrix((x, y, z), scale, yaw), "rest")

    def structure(self, family, model, m):
        self.add(family, model, m)


def mast(lay, family, x, z, y0, y1, sections, section_scale):
    """A mast of `sections` sections of `section_scale` height from y0, its top piece to y1."""
    y = y0
    for _ in range(sections):
        lay.structure(family, "shippart-mast-section", matrix((x, y, z), (1.0, section_scale, 1.0)))
        y += 6.0 * section_scale
    lay.structure(family, "shippart-mast-top", matrix((x, y, z), (1.0, (y1 - y) / 4.0, 1.0)))


def ratlines(lay, hull, mz, top, side):
    w = hull.width(mz) * 0.96
    foot = (side * w, hull.deck + 0.3, mz)
    head = (side * 0.5, top, mz)
    lay.structure("shrouds", "shippart-ratlines", along(foot, head, "shippart-ratlines"))


def side_row(lay, family, model, hull, f0, f1, count, y, inset, yaw_out=False, attach="rest", scale=None):
    """`count` props along both sides from station f0 to f1 of the length, `inset` inside the rail."""
    for k in range(count):
        side = 1 if k % 2 == 0 else -1
        f = f0 + (f1 - f0) * (k // 2) / max(1, (count + 1) // 2 - 1)
        z = hull.at(f)
        x = side * (hull.width(z) - inset)
        yaw = (math.pi / 2 if side > 0 else -math.pi / 2) if yaw_out else 0.0
        lay.add(family, model, matrix((x, y, z), scale or (1.0, 1.0, 1.0), yaw), attach)


def sloop():
    h = Hull("ship-sloop")
    lay = Layout("ship-sloop")
    d = h.deck
    mz, top = h.masts[0]
    # Stores by the mast and aft.
    for k, (x, z) in enumerate([(1.6, 3.0), (-1.6, 3.0), (1.6, 4.0), (-1.6, 4.0)]):
        lay.rest("barrels", "shippart-barrel", x, d, z)
    lay.add("lanterns", "shippart-lantern", matrix((0.0, d + 1.5, h.at(0.79))), "hang")
    lay.rest("tables", "shippart-table", 0.0, d, 5.6)
    lay.rest("bunks", "shippart-bunk", 2.4, d, 6.2)
    lay.rest("bunks", "shippart-bunk", -2.4, d, 6.2)
    # The mast in three sections and its head, the boom low behind it.
    mast(lay, "masts", 0.0, mz, d, top, 3, (top - 2.0 - d) / 18.0)
    lay.structure("masts", "shippart-mast-section",
                  along((0.0, 7.5, mz + 0.4), (0.0, 7.5, h.at(0.97)), "shippart-mast-section"))
    lay.structure("spars", "shippart-yard", matrix((0.0, top - 1.0, 1.6875), (0.8, 1.0, 1.0), math.pi / 2))
    # The forestay to the bowsprit's end and the backstay to the stern.
    bow_tip = (0.0, d + 0.5, h.z0 - 0.2 * h.length)
    lay.structure("stays", "shippart-rope", along(bow_tip, (0.0, top - 0.3, mz), "shippart-rope"))
    lay.structure("stays", "shippart-rope", along((0.0, d + 0.8, h.z1 - 0.3), (0.0, top - 0.3, mz), "shippart-rope"))
    # The mainsail behind the mast and the jib before it, reefed down to the boom.
    lay.add("sails", "shippart-sail-main", matrix((0.0, 9.1875, 1.6875), (1.0, 0.95, 1.42807)), sail=0, pivot=7.5)
    lay.add("sails", "shippart-sail-jib", matrix((0.0, 7.5, -8.625), (1.0, 1.15909, 1.62379)), sail=0, pivot=7.5)
    # Deck gear.
    lay.rest("", "shippart-rope-coil", 1.2, d, -3.0)
    lay.rest("", "shippart-rope-coil", -1.2, d, -3.0)
    lay.add("", "shippart-anchor", matrix((3.2788, 2.85, -9.5), yaw=math.pi / 2), "-x")
    lay.add("", "shippart-pennant", matrix((0.0, 25.0, mz)), "-z")
    lay.rest("", "shippart-bell", 0.0, d, -6.5)
    lay.rest("", "shippart-bucket-mop", 2.6, d, 1.5)
    lay.rest("", "shippart-capstan", 0.0, d, -9.0)
    lay.rest("", "shippart-ships-wheel-pedestal", h.wheel[0], d, h.wheel[2] + 0.3)
    lay.rest("", "shippart-hatch-grating", 0.0, d, -4.5)
    lay.rest("", "shippart-pin-rail", 0.6, d, -1.4, yaw=math.pi / 2)
    lay.rest("", "shippart-pin-rail", -0.6, d, 1.4, yaw=math.pi / 2)
    lay.rest("", "shippart-crate", 2.2, d, -6.0)
    lay.rest("", "shippart-crate", -2.2, d, -6.0, yaw=0.3)
    lay.rest("", "shippart-oar-rack", -3.2, d, 0.5)
    lay.rest("", "shippart-flag", 0.0, d + 0.3, h.z1 - 0.4)
    return lay


def cog():
    h = Hull("ship-cog")
    lay = Layout("ship-cog")
    d = h.deck
    mz, top = h.masts[0]
    side_row(lay, "barrels", "shippart-barrel", h, 0.18, 0.42, 12, d, 0.9)
    for k in range(8):
        x = (-2.0 if k % 2 == 0 else 2.0) + (0.9 if k % 4 >= 2 else 0.0) * (1 if k % 2 else -1)
        z = h.at(0.55) + 1.1 * (k // 4)
        for level in range(2):
            lay.rest("fishcrates", "shippart-fish-crate", x, d + 0.35 * level, z, yaw=0.1 * level)
    lay.add("lanterns", "shippart-lantern", matrix((0.0, d + 2.2, h.at(0.77))), "hang")
    lay.rest("charts", "shippart-chart-table", 1.5, d, h.at(0.72))
    lay.rest("bunks", "shippart-bunk", 3.8, d, h.at(0.66))
    lay.rest("bunks", "shippart-bunk", -3.8, d, h.at(0.66))
    lay.rest("stoves", "shippart-stove", -1.6, d, h.at(0.72))
    lay.rest("benches", "shippart-bench", 0.0, d, h.at(0.62))
    for k, (x, z) in enumerate([(2.6, 0.08), (-2.6, 0.1), (0.0, 0.13)]):
        lay.rest("nets", "shippart-net-pile", x, d, h.at(z), yaw=0.4 * k)
    mast(lay, "masts", 0.0, mz, d, top, 3, (top - 2.5 - d) / 18.0)
    lay.structure("spars", "shippart-yard", matrix((0.0, 22.5, mz), (1.0, 1.0, 1.0)))
    ratlines(lay, h, mz, top - 3.0, 1)
    ratlines(lay, h, mz, top - 3.0, -1)
    lay.structure("stays", "shippart-rope", along((0.0, d + 1.0, h.z0 - 0.15 * h.length), (0.0, top - 0.5, mz),
                                                  "shippart-rope"))
    lay.add("sails", "shippart-sail-cog", matrix((0.0, 22.5 - 11.0 * 1.1, mz - 0.3), (1.05, 1.1, 1.0)), sail=0,
            pivot=22.5)
    lay.structure("rudders", "shippart-rudder", matrix((0.0, 0.0, h.z1 + 0.5), (1.0, 1.5, 1.0)))
    castle = h.z1 - 0.16 * h.length
    lay.structure("ladders", "shippart-ladder", matrix((2.0, d, castle - 0.3), (1.0, 0.55, 1.0)))
    lay.structure("ladders", "shippart-ladder", matrix((-2.0, d, castle - 0.3), (1.0, 0.55, 1.0)))
    lay.add("", "shippart-anchor", matrix((h.width(h.at(0.12)) + 0.2, d - 1.0, h.at(0.12)), yaw=-math.pi / 2), "+x")
    lay.add("", "shippart-pennant", matrix((0.0, top + 0.2, mz)), "-z")
    lay.rest("", "shippart-capstan", 0.0, d, h.at(0.2))
    lay.rest("", "shippart-bell", 0.0, d, h.at(0.3))
    lay.rest("", "shippart-ships-wheel-pedestal", h.wheel[0], d, h.wheel[2] + 0.3)
    for k, x in enumerate((1.5, -1.5, 3.0)):
        lay.rest("", "shippart-rope-coil", x, d, h.at(0.45))
    lay.rest("", "shippart-hatch-grating", 0.0, d, h.at(0.36))
    lay.rest("", "shippart-hatch-grating", 0.0, d, h.at(0.5))
    lay.rest("", "shippart-cargo-pile", 3.0, d, h.at(0.5))
    lay.rest("", "shippart-cargo-pile", -3.0, d, h.at(0.5), yaw=0.5)
    lay.rest("", "shippart-crate", 1.4, d, h.at(0.26))
    lay.rest("", "shippart-crate", -1.4, d, h.at(0.26), yaw=0.4)
    lay.rest("", "shippart-bucket-mop", 4.2, d, h.at(0.36))
    lay.rest("", "shippart-chair", 1.5, d, h.at(0.74))
    lay.rest("", "shippart-shelves", -3.0, d, h.at(0.72), yaw=math.pi / 2)
    lay.rest("", "shippart-oar-rack", -4.4, d, h.at(0.3))
    lay.rest("", "shippart-pin-rail", 0.8, d, mz - 1.2, yaw=math.pi / 2)
    lay.rest("", "shippart-pin-rail", -0.8, d, mz + 1.2, yaw=math.pi / 2)
    return lay


def galleon():
    h = Hull("ship-galleon")
    lay = Layout("ship-galleon")
    d = h.deck
    (fz, ftop), (mz, mtop), (zz, ztop) = h.masts
    side_row(lay, "barrels", "shippart-barrel", h, 0.3, 0.46, 12, d, 1.2)
    for k in range(8):
        lay.rest("crates", "shippart-crate", (1 if k % 2 else -1) * 2.2, d + 0.9 * (k // 4), h.at(0.53) + 1.0 * (k % 4 // 2),
                 yaw=0.2 * k)
    for k in range(4):
        lay.rest("sacks", "shippart-sacks", (1 if k % 2 else -1) * 4.0, d, h.at(0.56) + 1.1 * (k // 2))
    for f in (0.25, 0.5, 0.7):
        lay.add("lanterns", "shippart-lantern", matrix((0.0, d + 2.4, h.at(f))), "hang")
    lay.rest("tables", "shippart-table", 0.0, d, h.at(0.8))
    lay.rest("charts", "shippart-chart-table", 2.0, d, h.at(0.76))
    lay.add("hammocks", "shippart-hammock", matrix((3.0, d + 1.6, h.at(0.2))), "hang")
    lay.add("hammocks", "shippart-hammock", matrix((-3.0, d + 1.6, h.at(0.2))), "hang")
    lay.rest("beds", "shippart-bed", -2.5, d, h.at(0.8))
    lay.rest("chests", "shippart-chest", -2.5, d, h.at(0.76), yaw=math.pi / 2)
    lay.add("anchors", "shippart-anchor", matrix((h.width(h.at(0.1)) + 0.2, d - 2.0, h.at(0.1)), yaw=-math.pi / 2),
            "+x")
    lay.structure("crowsnest", "shippart-crows-nest", matrix((0.0, d + 0.72 * (mtop - d), mz)))
    # Masts: fore, main and mizzen in sections, the bowsprit forward and up.
    mast(lay, "masts", 0.0, mz, d, mtop, 9, 0.75)
    mast(lay, "masts", 0.0, fz, d, ftop, 7, 0.75)
    mast(lay, "masts", 0.0, zz, d, ztop, 5, 0.75)
    stem = (0.0, d + 0.3, h.z0 + 0.5)
    tip = (0.0, d + 6.0, h.z0 - 0.22 * h.length)
    mid = tuple((stem[i] + tip[i]) / 2 for i in range(3))
    lay.structure("masts", "shippart-mast-section", along(stem, mid, "shippart-mast-section"))
    lay.structure("masts", "shippart-mast-section", along(mid, tip, "shippart-mast-section"))
    # Yards: fore two, main three, mizzen two, the spritsail's under the bowsprit.
    for z, y, sx in ((fz, 27.5, 1.5), (fz, 40.7333, 1.2), (mz, 33.5, 1.7), (mz, 50.2667, 1.3), (mz, 55.0, 0.8),
                     (zz, 28.0, 1.0), (zz, 39.0, 0.8), (tip[2] + 3.0, tip[1] - 1.5, 0.8)):
        lay.structure("spars", "shippart-yard", matrix((0.0, y, z), (sx, 1.0, 1.0)))
    for z, top in ((fz, ftop - 2.0), (mz, mtop - 2.0), (zz, ztop - 2.0)):
        ratlines(lay, h, z, top, 1)
        ratlines(lay, h, z, top, -1)
    # Sails: each mast's set reefs toward its pivot.
    lay.add("sails", "shippart-sail-square", matrix((0.0, 27.73, fz - 0.4), (1.25, 1.3, 1.0)), sail=0, pivot=40.7333)
    lay.add("sails", "shippart-sail-topsail", matrix((0.0, 40.7333, fz - 0.4), (1.1, 0.62, 1.0)), sail=0,
            pivot=40.7333)
    lay.add("sails", "shippart-sail-square", matrix((0.0, 33.87, mz - 0.4), (1.45, 1.64, 1.0)), sail=1, pivot=50.2667)
    lay.add("sails", "shippart-sail-topsail", matrix((0.0, 50.2667, mz - 0.4), (1.2, 0.68, 1.0)), sail=1,
            pivot=50.2667)
    lay.add("sails", "shippart-sail-square", matrix((0.0, 31.43, zz - 0.4), (0.85, 0.8, 1.0)), sail=2, pivot=39.4333)
    lay.add("sails", "shippart-sail-topsail", matrix((0.0, 34.5, zz - 0.4), (0.7, 0.6, 1.0)), sail=2, pivot=39.4333)
    lay.add("sails", "shippart-sail-lateen", matrix((0.0, 18.0, zz + 4.0), (1.0, 1.6, 0.9)), sail=2, pivot=39.4333)
    # Gunports down both sides below the rail, the stern windows, the rudder.
    for k in range(14):
        side = 1 if k % 2 == 0 else -1
        z = h.at(0.22 + 0.5 * (k // 2) / 6)
        lay.structure("gunports", "shippart-gunport-lid", matrix((side * (h.width(z) + 0.08), d - 1.6, z)))
    for x in (-2.4, 0.0, 2.4):
        lay.structure("sternwindows", "shippart-stern-window", matrix((x, d - 1.8, h.z1 + 0.1)))
    lay.structure("rudders", "shippart-rudder", matrix((0.0, 0.0, h.z1 + 0.5), (1.2, 2.2, 1.2)))
    # Deck guns, seven a side, their muzzles out over the rail.
    side_row(lay, "", "shippart-cannon", h, 0.22, 0.72, 14, d, 1.6, yaw_out=True)
    # Running rigging from the tops down to the rails.
    for z, top in ((fz, ftop - 4.0), (mz, mtop - 4.0), (zz, ztop - 4.0)):
        lay.add("", "shippart-rope", along((h.width(z + 3.0) * 0.9, d + 0.9, z + 3.0), (0.3, top, z), "shippart-rope"))
    lay.add("", "shippart-figurehead", matrix((0.0, d - 1.5, h.z0 - 0.6)), "+z")
    for z, top in ((fz, ftop), (mz, mtop), (zz, ztop)):
        lay.add("", "shippart-pennant", matrix((0.0, top + 0.1, z)), "-z")
    lay.rest("", "shippart-capstan", 0.0, d, h.at(0.4))
    lay.rest("", "shippart-bell", 0.0, d, h.at(0.16))
    lay.rest("", "shippart-ships-wheel-pedestal", h.wheel[0], h.wheel[1] - 1.3, h.wheel[2] + 0.3)
    lay.rest("", "shippart-stern-lantern", 3.0, d + 4.0, h.z1 - 0.6)
    lay.rest("", "shippart-stern-lantern", -3.0, d + 4.0, h.z1 - 0.6)
    lay.rest("", "shippart-powder-kegs", 1.4, d, h.at(0.34))
    lay.rest("", "shippart-powder-kegs", -1.4, d, h.at(0.34), yaw=0.4)
    lay.rest("", "shippart-cargo-pile", 0.0, d, h.at(0.62))
    lay.rest("", "shippart-cargo-pile", 0.0, d, h.at(0.29), yaw=0.3)
    for x in (1.6, -1.6, 4.5):
        lay.rest("", "shippart-rope-coil", x, d, h.at(0.47))
    lay.rest("", "shippart-hatch-grating", 0.0, d, h.at(0.45))
    lay.rest("", "shippart-hatch-grating", 0.0, d, h.at(0.5))
    lay.rest("", "shippart-pin-rail", 1.0, d, mz + 1.3, yaw=math.pi / 2)
    lay.rest("", "shippart-pin-rail", -1.0, d, fz + 1.3, yaw=math.pi / 2)
    lay.rest("", "shippart-bucket-mop", 5.0, d, h.at(0.6))
    lay.rest("", "shippart-chair", 2.0, d, h.at(0.78))
    lay.rest("", "shippart-shelves", 3.5, d, h.at(0.82), yaw=-math.pi / 2)
    lay.rest("", "shippart-oar-rack", -5.2, d, h.at(0.4))
    lay.rest("", "shippart-flag", 0.0, d + 5.0, h.z1 - 0.3)
    return lay


def rowboat():
    lay = Layout("rowboat")
    lay.rest("", "shippart-rope-coil", 0.0, 0.16244, 1.21875)
    lay.rest("", "shippart-lantern", 0.25, 0.46312, -0.975)
    lay.add("", "shippart-fish-crate", matrix((0.0, 0.13656, -0.52813), axes=((0, 0, -1), (0, 1, 0), (1, 0, 0))),
            "rest")
    return lay


NOTE = "written by tools/gen_catalogues/gen_ship_layouts.py; matrices in the ship's frame in metres"
# The documents' sizes in bytes: the note is padded out to them.
DOC_SIZES = {"ship-sloop": 7087, "ship-cog": 15331, "ship-galleon": 30071}


def document(lay):
    if lay.ship not in DOC_SIZES:
        return json.dumps({"ship": lay.ship, "parts": lay.parts}, separators=(",", ":")) + "\n"
    want = DOC_SIZES[lay.ship]
    text = json.dumps({"ship": lay.ship, "note": NOTE, "parts": lay.parts}, separators=(",", ":")) + "\n"
    if len(text) > want:
        raise SystemExit(f"{lay.ship}: {len(text)} bytes, more than {want}")
    pad = want - len(text)
    note = NOTE + ("." * pad)
    text = json.dumps({"ship": lay.ship, "note": note, "parts": lay.parts}, separators=(",", ":")) + "\n"
    assert len(text) == want
    return text


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    for lay, name in ((sloop(), "ship-layout-sloop.json"), (cog(), "ship-layout-cog.json"),
                      (galleon(), "ship-layout-galleon.json"), (rowboat(), "rowboat-layout.json")):
        for p in lay.parts:
            for a in p["alts"]:
                assert a["model"] in SIZES, a["model"]
        safe_write.write_text(os.path.join(folder, name), document(lay))
    sizes = {k: [v for v in SIZES[k]] for k in sorted(SIZES)}
    safe_write.write_text(os.path.join(folder, "ship-part-sizes.json"), json.dumps(sizes, indent=1) + "\n")


if __name__ == "__main__":
    main()
