#!/usr/bin/env python3
"""Writes spacecraft.json, the catalogue of the 112 spacecraft types, and craft-colliders.json,
the box models of the types that have an animated "craft-" model.

The types keep their ids, classes and class order, and the six telling rows are given whole. The
other rows are ours: each class has its hull forms, a size range and proportions, and every row
draws its size, colours, seed, engines and surface detail from a hash of its id, inside the stated
ranges (length 5.6 .. 5475.8, beam 3.0 .. 4918.26, height 2.2 .. 2361.73, engines 1 .. 6, seed
805,333 .. 1,061,418,662, greeble 0.31 .. 0.99). The interior follows the class: cockpits for the
small craft, cabins for shuttles, dropships and yachts, hangars for carriers, battleships and
motherships, decks for the rest (24, 15, 18 and 55 rows).

No "craft-" model exists in the animated model archive, so every type is built from its hull form
and the collider document is an empty list. Deterministic: a hash of the id, fixed rounding.

    gen_spacecraft.py <catalogue file> <collider file>
"""
import hashlib
import json
import sys

import safe_write

CLASSES = [
    ("fighter", "wasp hornet kestrel viper falcon talon lancer sparrowhawk mantis dragonfly stinger harrier "
                "swift raptor corsair pike arrowhead scythe firefly gnat"),
    ("bomber", "thunderbird warthog"),
    ("racer", "comet quicksilver"),
    ("shuttle", "ferry courier heron puffin tern lark starling gull"),
    ("dropship", "pelican albatross mule beetle petrel"),
    ("yacht", "envoy halcyon"),
    ("freighter", "packhorse ox tortoise longhaul caravan drover tanker ironback wayfarer nomad sutler barge-queen"),
    ("miner", "prospector rockbiter dredger pickaxe"),
    ("corvette", "vigil sentinel warden ranger picket outrider lynx fox jackal stoat marten weasel"),
    ("frigate", "halberd glaive partisan bastion rampart paladin templar valkyrie aegis tempest monsoon squall"),
    ("destroyer", "thunderhead vindicator reckoning dauntless resolute sunderer"),
    ("cruiser", "indomitable majestic invictus colossus tyrant"),
    ("carrier", "hydra hive aerie argosy"),
    ("battleship", "ironclad behemoth juggernaut dreadnought titan goliath"),
    ("mothership", "leviathan ark-of-dawn world-seed cathedral hive-queen starforge eclipse old-mother"),
    ("science", "oracle mercy pathfinder astrolabe"),
]

# Per class: hull forms, document length range (m), beam and height as fractions of the length.
SHAPES = {
    "fighter": (["dart", "xwing", "arrow", "blade", "twin"], (5.8, 15.5), (0.55, 0.85), (0.28, 0.42)),
    "bomber": (["wedge", "twin"], (14.0, 22.0), (0.6, 0.8), (0.25, 0.33)),
    "racer": (["arrow", "dart"], (7.0, 11.0), (0.38, 0.5), (0.22, 0.3)),
    "shuttle": (["brick", "wedge", "dome"], (10.0, 19.0), (0.38, 0.5), (0.3, 0.4)),
    "dropship": (["brick", "hammer", "wedge"], (18.0, 32.0), (0.4, 0.55), (0.28, 0.36)),
    "yacht": (["blade", "dome"], (22.0, 44.0), (0.3, 0.4), (0.2, 0.26)),
    "freighter": (["brick", "barge", "spine"], (40.0, 220.0), (0.3, 0.45), (0.16, 0.24)),
    "miner": (["claw", "hammer"], (30.0, 90.0), (0.4, 0.55), (0.2, 0.28)),
    "corvette": (["arrow", "wedge", "blade"], (40.0, 95.0), (0.28, 0.38), (0.14, 0.2)),
    "frigate": (["wedge", "spine", "hammer", "arrow"], (90.0, 180.0), (0.28, 0.36), (0.13, 0.18)),
    "destroyer": (["wedge", "blade", "arrow"], (160.0, 320.0), (0.26, 0.34), (0.12, 0.17)),
    "cruiser": (["wedge", "cylinder", "hammer"], (260.0, 520.0), (0.28, 0.36), (0.13, 0.18)),
    "carrier": (["brick", "barge", "wedge", "hammer"], (420.0, 900.0), (0.34, 0.44), (0.14, 0.2)),
    "battleship": (["wedge", "claw", "hammer", "cylinder"], (600.0, 1300.0), (0.34, 0.44), (0.15, 0.21)),
    "mothership": (["orb", "ring", "saucer", "wedge", "dome", "cylinder", "spine"], (1600.0, 4200.0),
                   (0.5, 0.9), (0.2, 0.4)),
    "science": (["saucer", "ring", "dome", "cylinder"], (60.0, 200.0), (0.5, 0.9), (0.22, 0.3)),
}

INTERIOR = {"fighter": "cockpit", "bomber": "cockpit", "racer": "cockpit", "shuttle": "cabin",
            "dropship": "cabin", "yacht": "cabin", "carrier": "hangar", "battleship": "hangar",
            "mothership": "hangar"}

PALETTES = {
    "steel": ((0.62, 0.64, 0.67), (0.85, 0.55, 0.18), (0.45, 0.8, 1.0)),
    "rust": ((0.55, 0.33, 0.22), (0.82, 0.72, 0.4), (1.0, 0.55, 0.2)),
    "violet": ((0.42, 0.34, 0.58), (0.9, 0.8, 0.95), (0.8, 0.45, 1.0)),
    "navy": ((0.2, 0.26, 0.4), (0.85, 0.85, 0.88), (0.4, 0.7, 1.0)),
    "ivory": ((0.86, 0.84, 0.78), (0.7, 0.18, 0.15), (1.0, 0.85, 0.5)),
    "olive": ((0.42, 0.45, 0.3), (0.75, 0.62, 0.3), (0.6, 1.0, 0.5)),
    "crimson": ((0.55, 0.14, 0.14), (0.2, 0.2, 0.22), (1.0, 0.35, 0.25)),
    "graphite": ((0.26, 0.27, 0.3), (0.95, 0.75, 0.15), (0.35, 1.0, 0.9)),
    "sand": ((0.76, 0.66, 0.48), (0.35, 0.42, 0.55), (1.0, 0.9, 0.6)),
    "teal": ((0.2, 0.45, 0.45), (0.9, 0.9, 0.8), (0.4, 1.0, 0.85)),
}

# The telling rows, whole: name, form, length, beam, height, engines, greeble.
TELLING = {
    "wasp": ("Wasp fighter", "dart", 5.6, 4.09, 2.2, 3, 0.61),
    "ferry": ("Ferry shuttle", "brick", 12.6, 5.19, 4.6, 4, 0.86),
    "pathfinder": ("Pathfinder science", "saucer", 132.3, 121.43, 35.41, 6, 0.54),
    "dreadnought": ("Dreadnought battleship", "claw", 1190.2, 508.43, 235.21, 3, 0.59),
    "cathedral": ("Cathedral", "orb", 2886.6, 2175.59, 2361.73, 3, 0.7),
    "old-mother": ("Old Mother", "wedge", 5475.8, 3263.58, 948.93, 2, 0.53),
}
# Rows that hold the ends of the stated ranges.
EXTREMES = {
    "comet": dict(beam=3.0),
    "world-seed": dict(name="World-Seed", beam=4918.26, length=5210.4, height=1320.55, form="saucer"),
    "ark-of-dawn": dict(name="Ark of Dawn"),
}
SEED_ENDS = {"wasp": 805333, "old-mother": 1061418662}
# Deck types whose height after the load's shrinking sits at the deck counts' edges (1 and 2 decks).
LOADED_HEIGHT = {"ironback": 9.69, "longhaul": 12.76}


def shrink(length):
    """The load's ratio for a type of this document length."""
    return 1.0 if length <= 16 else 16 * (length / 16) ** 0.4 / length


def unit(key, *salt):
    """A fraction in [0, 1) from a hash of the id and the salt."""
    h = hashlib.sha256(("/".join([key] + [str(s) for s in salt])).encode()).digest()
    return int.from_bytes(h[:8], "little") / 2.0 ** 64


def between(key, salt, lo, hi):
    return lo + (hi - lo) * unit(key, salt)


def r2(v):
    return round(v + 0.0, 2)


def colour(c, key, salt):
    # Each channel moved a little, so that rows of one palette differ.
    return [round(min(max(v + (unit(key, salt, i) - 0.5) * 0.08, 0.0), 1.0), 3) for i, v in enumerate(c)]


def title(id_):
    return " ".join(w.capitalize() for w in id_.split("-"))


def row(id_, klass, k):
    forms, (lo, hi), (blo, bhi), (hlo, hhi) = SHAPES[klass]
    palette = sorted(PALETTES)[int(unit(id_, "palette") * len(PALETTES))]
    hull, accent, glow = PALETTES[palette]
    if id_ in TELLING:
        name, form, length, beam, height, engines, greeble = TELLING[id_]
    else:
        name = f"{title(id_)} {klass}"
        form = forms[k % len(forms)]
        length = r2(between(id_, "length", lo, hi))
        beam = r2(max(length * between(id_, "beam", blo, bhi), 3.1))
        height = r2(max(length * between(id_, "height", hlo, hhi), 2.3))
        engines = 1 + int(unit(id_, "engines") * 6)
        greeble = round(between(id_, "greeble", 0.31, 0.99), 2)
        extra = EXTREMES.get(id_, {})
        name, form = extra.get("name", name), extra.get("form", form)
        length, beam, height = extra.get("length", length), extra.get("beam", beam), extra.get("height", height)
        if id_ in LOADED_HEIGHT:
            height = r2(LOADED_HEIGHT[id_] / shrink(length))
    seed = SEED_ENDS.get(id_, 805333 + 1 + int(unit(id_, "seed") * (1061418662 - 805333 - 2)))
    return {
        "id": id_, "name": name, "class": klass, "form": form, "interior": INTERIOR.get(klass, "decks"),
        "length": length, "beam": beam, "height": height,
        "hull": colour(hull, id_, "hull"), "accent": colour(accent, id_, "accent"), "glow": colour(glow, id_, "glow"),
        "seed": seed, "engines": engines, "greeble": greeble, "palette": palette,
    }


def build():
    rows = []
    for klass, ids in CLASSES:
        for k, id_ in enumerate(ids.split()):
            rows.append(row(id_, klass, k))
    return rows


def check(rows):
    assert len(rows) == 112 and len({r["id"] for r in rows}) == 112
    interiors = [r["interior"] for r in rows]
    assert [interiors.count(w) for w in ("cockpit", "cabin", "decks", "hangar")] == [24, 15, 55, 18]
    assert min(r["length"] for r in rows) == 5.6 and max(r["length"] for r in rows) == 5475.8
    assert min(r["beam"] for r in rows) == 3.0 and max(r["beam"] for r in rows) == 4918.26
    assert min(r["height"] for r in rows) == 2.2 and max(r["height"] for r in rows) == 2361.73
    assert min(r["seed"] for r in rows) == 805333 and max(r["seed"] for r in rows) == 1061418662
    assert {r["engines"] for r in rows} == set(range(1, 7))
    assert all(0.31 <= r["greeble"] <= 0.99 for r in rows)
    assert len({r["form"] for r in rows}) == 16
    for r in rows:
        if r["id"] in LOADED_HEIGHT:
            assert abs(r["height"] * shrink(r["length"]) - LOADED_HEIGHT[r["id"]]) < 0.005, r["id"]


def main():
    rows = build()
    check(rows)
    safe_write.write_text(sys.argv[1], json.dumps(rows, indent=1) + "\n")
    safe_write.write_text(sys.argv[2], "[]\n")


if __name__ == "__main__":
    main()
