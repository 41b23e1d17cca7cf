#!/usr/bin/env python3
"""Writes ships.json, the hull document of the three ship kinds (sloop, cog, galleon) at model scale.

Each hull keeps the given counts, footprint grid, heights, helm and wheel points and its first
sample pair exactly; the rest is ours: a keel curve rising to bow and stern, a beam that narrows
toward both ends, hull boxes station by station (bottom, two sides, deck), masts up to the hull's
top and rail pieces to reach the box count, buoyancy samples in port/starboard pairs from bow to
stern whose areas are scaled so the displaced water gives the ship its mass, and eight fire points
on deck. Deterministic: no randomness, fixed rounding.

    gen_ships.py <output file>
"""
import json
import math
import sys

import safe_write

SEA = 1025.0  # kg per cubic metre

HULLS = [
    dict(id="ship-sloop", scale=3.0, colliders=310, ladders=0, samples=8,
         footprint=(0.25, -1.5, -4.5, 12, 36), deck=1.75, waterline=0.3, top=8.0,
         helm=(0, 1.0, 3.7), wheel=(0, 2.0625, 3.275), tiller=False,
         first=(-0.431, -3.153, 1.6875, 0.255, 1.75),
         z=(-4.5, 4.5), half_beam=1.5, masts=[(0.0, 8.0)], mass=91900.0),
    dict(id="ship-cog", scale=3.0, colliders=320, ladders=9, samples=18,
         footprint=(0.25, -2.25, -6.0, 18, 48), deck=2.25, waterline=0.325, top=8.0,
         helm=(-0.625, 2.25, 3.075), wheel=(-0.625, 3.3125, 2.65), tiller=False,
         first=(-1.0, -4.625, 0.625, 1.125, 2.25),
         z=(-6.0, 6.0), half_beam=12.19 / 3.0 / 2.0, masts=[(-0.5, 8.0)], mass=220800.0),
    dict(id="ship-galleon", scale=2.6, colliders=310, ladders=0, samples=44,
         footprint=(0.25, -3.25, -11.75, 26, 92), deck=4.0, waterline=0.9028, top=21.667,
         helm=(0, 6.3333, 8.1319), wheel=(0, 7.2917, 7.6111), tiller=False,
         first=(-0.239, -10.693, 0.6875, 0.985, 4.0),
         z=(-11.5, 58.54 / 2.6 - 11.5), half_beam=15.90 / 2.6 / 2.0,
         masts=[(-6.0, 17.5), (0.5, 21.667), (6.0, 15.0)], mass=1098900.0),
]


def r4(v):
    return float(f"{v:.4f}") + 0.0


def shape(h):
    """The hull's half width and keel height at z (model units)."""
    z0, z1 = h["z"]
    mid, half = (z0 + z1) / 2, (z1 - z0) / 2
    lift = 0.55 * h["waterline"] + 0.1

    def width(z):
        u = min(abs(z - mid) / half, 1.0)
        return h["half_beam"] * max(0.18, math.sqrt(1.0 - u ** 2.2))

    def keel(z):
        u = min(abs(z - mid) / half, 1.0)
        return lift * u ** 3

    return width, keel


def colliders(h, width, keel):
    z0, z1 = h["z"]
    deck, top = h["deck"], h["top"]
    extras = []
    for mz, mtop in h["masts"]:
        extras.append((-0.09, deck, mz - 0.09, 0.09, mtop, mz + 0.09))
        extras.append((-0.7 * h["half_beam"], 0.62 * mtop, mz - 0.05, 0.7 * h["half_beam"], 0.62 * mtop + 0.1,
                       mz + 0.05))
    extras.append((-0.5 * h["half_beam"], deck, z1 - 0.2 * (z1 - z0), 0.5 * h["half_beam"], deck + 0.6 * (top - deck) / 6,
                   z1 - 0.02 * (z1 - z0)))  # the stern cabin
    stations = (h["colliders"] - len(extras)) // 4
    rails = h["colliders"] - len(extras) - 4 * stations
    step = (z1 - z0) / stations
    # The widest station takes the full beam exactly.
    widest = max(width(z0 + (i + 0.5) * step) for i in range(stations))
    boxes = []
    for i in range(stations):
        a, b = z0 + i * step, z0 + (i + 1) * step
        w = width((a + b) / 2) * h["half_beam"] / widest
        k = keel((a + b) / 2)
        boxes.append((-w, k, a, w, k + 0.08, b))  # bottom planks
        boxes.append((-w, k, a, -w + 0.06, deck + 0.25, b))  # port side
        boxes.append((w - 0.06, k, a, w, deck + 0.25, b))  # starboard side
        boxes.append((-w + 0.06, deck - 0.06, a, w - 0.06, deck, b))  # deck
    for j in range(rails):
        side = -1 if j % 2 == 0 else 1
        n = j // 2
        a = z0 + (0.2 + 0.6 * n / max(1, (rails + 1) // 2)) * (z1 - z0)
        w = width(a + 0.25) * h["half_beam"] / widest
        x0, x1 = (w - 0.04, w) if side > 0 else (-w, -w + 0.04)
        boxes.append((x0, deck + 0.25, a, x1, deck + 0.35, a + 0.5))
    boxes += extras
    assert len(boxes) == h["colliders"], (h["id"], len(boxes))
    return [[r4(v) for v in b] for b in boxes], widest


def ladders(h, width, keel, widest):
    out = []
    z0, z1 = h["z"]
    for i in range(h["ladders"]):
        z = z0 + (i + 1) * (z1 - z0) / (h["ladders"] + 1)
        w = width(z) * h["half_beam"] / widest
        side = -1 if i % 2 == 0 else 1
        x0, x1 = (-w - 0.1, -w) if side < 0 else (w, w + 0.1)
        out.append([r4(v) for v in (x0, h["waterline"] - 0.2, z - 0.2, x1, h["deck"] + 0.25, z + 0.2)])
    return out


def samples(h, width, keel, widest):
    fx, fz, farea, fbottom, ftop = h["first"]
    z0, z1 = h["z"]
    pairs = h["samples"] // 2
    # Bow to stern: the first pair at the given z, the others evenly to its mirror at the stern.
    zs = [fz + (z0 + z1 - 2 * fz) * k / (pairs - 1) for k in range(pairs)]
    rows = [(fx, fz, farea, fbottom, ftop)]
    rows.append((-fx, fz, farea, fbottom, ftop))
    rest = []
    for z in zs[1:]:
        w = width(z) * h["half_beam"] / widest
        b = r4(keel(z))
        a = 2.0 * w * (z1 - z0) / pairs / 2.0  # half the cross-section of the pair's station
        rest.append((r4(0.5 * w), r4(z), a, b, h["deck"]))
    # Areas scaled so that the displaced volume gives the ship its mass.
    wl = h["waterline"]

    def depth(b, t):
        return min(max(wl - b, 0.0), t - b)

    want = h["mass"] / SEA / h["scale"] ** 3
    fixed = 2 * farea * depth(fbottom, ftop)
    free = 2 * sum(a * depth(b, t) for _, _, a, b, t in rest)
    k = (want - fixed) / free
    for x, z, a, b, t in rest:
        rows.append((-x, z, r4(a * k), b, t))
        rows.append((x, z, r4(a * k), b, t))
    assert len(rows) == h["samples"]
    return [dict(x=r4(x), z=r4(z), area=r4(a), bottom=r4(b), top=r4(t)) for x, z, a, b, t in rows]


def footprint(h, width, keel, widest):
    cell, x0, z0, nx, nz = h["footprint"]
    hz0, hz1 = h["z"]
    bottom = []
    for row in range(nz):
        z = z0 + (row + 0.5) * cell
        for col in range(nx):
            x = x0 + (col + 0.5) * cell
            inside = hz0 < z < hz1 and abs(x) < width(z) * h["half_beam"] / widest - 0.06
            bottom.append(r4(keel(z) + 0.08) if inside else -1)
    return dict(cell=cell, x0=x0, z0=z0, nx=nx, nz=nz, bottom=bottom)


def fires(h, width, keel, widest):
    z0, z1 = h["z"]
    out = []
    for i in range(4):
        z = z0 + (0.2 + 0.2 * i) * (z1 - z0)
        w = width(z) * h["half_beam"] / widest
        for side in (-1, 1):
            out.append([r4(side * 0.45 * w), h["deck"], r4(z)])
    return out


def hull(h):
    width, keel = shape(h)
    boxes, widest = colliders(h, width, keel)
    return {
        "id": h["id"],
        "colliders": boxes,
        "ladders": ladders(h, width, keel, widest),
        "samples": samples(h, width, keel, widest),
        "footprint": footprint(h, width, keel, widest),
        "deck": h["deck"],
        "waterline": h["waterline"],
        "top": h["top"],
        "helm": list(h["helm"]),
        "wheel": list(h["wheel"]),
        "tiller": h["tiller"],
        "fires": fires(h, width, keel, widest),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    doc = [hull(h) for h in HULLS]
    safe_write.write_text(sys.argv[1], json.dumps(doc, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
