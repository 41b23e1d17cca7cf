#!/usr/bin/env python3
"""Writes arsenal.json, the catalogue of the 124 melee, throwing, bow and shield weapons.

Names, classes, recipes, the class envelopes, nine whole rows and every optional value are
given; the other numbers are chosen here inside their class's envelope (each envelope's ends are
met by some weapon of the class, the rest spread by a hash of the weapon's id), and the loot
entries are assigned so that 66 weapons carry loot, 19 of them two entries. `check` refuses an
output that misses a stated count. Deterministic: the same script writes the same bytes.

    gen_arsenal.py <output file>
"""
import hashlib
import json
import re
import sys

import safe_write

ROWS = [('ArmingSword', 'Arming sword', 'sword', ['IronIngot', 'IronIngot', 'Planks', 'Planks']), ('Gladius', 'Gladius', 'sword', ['IronIngot', 'IronIngot', 'Planks', 'Hide']), ('Spatha', 'Spatha', 'sword', ['IronIngot', 'IronIngot', 'Planks', 'Thread']), ('VikingSword', 'Viking sword', 'sword', ['IronIngot', 'IronIngot', 'Planks', 'Bone']), ('Broadsword', 'Basket-hilted broadsword', 'sword', ['IronIngot', 'IronIngot', 'Planks', 'CopperNugget']), ('Shortsword', 'Shortsword', 'sword', ['IronIngot', 'IronIngot', 'Planks', 'Stone']), ('Messer', 'Messer', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'Hide']), ('Longsword', 'Knightly longsword', 'longsword', ['IronIngot', 'IronIngot', 'Thread', 'Hide']), ('BastardSword', 'Bastard sword', 'longsword', ['IronIngot', 'IronIngot', 'Thread', 'Thread']), ('Estoc', 'Estoc', 'rapier', ['IronIngot', 'IronNugget', 'Thread', 'Planks']), ('Rapier', 'Swept-hilt rapier', 'rapier', ['IronIngot', 'IronNugget', 'Thread', 'Hide']), ('SmallSword', 'Smallsword', 'rapier', ['IronIngot', 'IronNugget', 'Thread', 'Thread']), ('Sidesword', 'Sidesword', 'rapier', ['IronIngot', 'IronNugget', 'Thread', 'Bone']), ('Greatsword', 'Greatsword', 'greatsword', ['IronIngot', 'IronIngot', 'IronIngot', 'Hide']), ('Zweihander', 'Zweihander', 'greatsword', None), ('Claymore', 'Claymore', 'greatsword', ['IronIngot', 'IronIngot', 'IronIngot', 'Thread']), ('Flamberge', 'Flamberge', 'greatsword', None), ('Falchion', 'Falchion', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'Bone']), ('Sabre', 'Cavalry sabre', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'CopperNugget']), ('Scimitar', 'Scimitar', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'Stone']), ('Shamshir', 'Shamshir', 'curved', None), ('Cutlass', 'Cutlass', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'Fur']), ('Katana', 'Katana', 'curved', None), ('Nodachi', 'Nodachi', 'greatsword', None), ('Kopis', 'Kopis', 'curved', None), ('Khopesh', 'Khopesh', 'curved', None), ('Dao', 'Dao', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'Feather']), ('Dirk', 'Highland dirk', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Planks']), ('Stiletto', 'Stiletto', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Hide']), ('Rondel', 'Rondel dagger', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Thread']), ('Baselard', 'Baselard', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Bone']), ('Misericorde', 'Misericorde', 'dagger', None), ('ParryingDagger', 'Parrying dagger', 'dagger', ['IronIngot', 'Hide', 'Thread', 'CopperNugget']), ('Seax', 'Seax', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Stone']), ('Kukri', 'Kukri', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Fur']), ('Tanto', 'Tanto', 'dagger', None), ('BeardedAxe', 'Bearded axe', 'axe', ['IronIngot', 'Log', 'Log', 'Planks']), ('BattleAxe', 'Battle axe', 'axe', ['IronIngot', 'Log', 'Log', 'Hide']), ('DoubleBitAxe', 'Double-bit axe', 'axe', ['IronIngot', 'Log', 'Log', 'Thread']), ('Broadaxe', 'Broadaxe', 'axe', ['IronIngot', 'Log', 'Log', 'Bone']), ('DaneAxe', 'Dane axe', 'greataxe', ['IronIngot', 'IronIngot', 'Log', 'Planks']), ('GreatAxe', 'Great axe', 'greataxe', ['IronIngot', 'IronIngot', 'Log', 'Hide']), ('HeadsmanAxe', "Headsman's axe", 'greataxe', None), ('FlangedMace', 'Flanged mace', 'mace', ['IronIngot', 'IronIngot', 'Stone', 'Thread']), ('SpikedMace', 'Spiked mace', 'mace', ['IronIngot', 'IronIngot', 'Stone', 'Bone']), ('KnightMace', "Knight's mace", 'mace', ['IronIngot', 'IronIngot', 'Stone', 'CopperNugget']), ('BronzeMace', 'Bronze mace', 'mace', None), ('MorningStar', 'Morning star', 'mace', ['IronIngot', 'IronIngot', 'Stone', 'Stone']), ('GreatMorningStar', 'Holy water sprinkler', 'maul', None), ('Flail', 'Ball-and-chain flail', 'flail', ['IronIngot', 'IronNugget', 'IronNugget', 'Planks']), ('DoubleFlail', 'Double flail', 'flail', None), ('MilitaryFlail', 'Military flail', 'flail', ['IronIngot', 'IronNugget', 'IronNugget', 'Hide']), ('HorsemanHammer', "Horseman's hammer", 'hammer', ['IronIngot', 'IronIngot', 'Bone', 'Thread']), ('WarPick', 'War pick', 'hammer', ['IronIngot', 'IronIngot', 'Bone', 'Bone']), ('Maul', 'Maul', 'maul', ['IronIngot', 'Stone', 'Stone', 'Planks']), ('GreatHammer', 'Great hammer', 'maul', ['IronIngot', 'Stone', 'Stone', 'Hide']), ('Club', 'Wooden club', 'club', ['Log', 'Log', 'Planks', 'Hide']), ('Cudgel', 'Cudgel', 'club', ['Log', 'Log', 'Planks', 'Thread']), ('SpikedClub', 'Spiked club', 'club', ['Log', 'Log', 'Planks', 'Bone']), ('KnobbedClub', 'Knobbed club', 'club', ['Log', 'Log', 'Planks', 'CopperNugget']), ('BoneClub', 'Bone club', 'club', None), ('Kanabo', 'Kanabo', 'maul', None), ('Quarterstaff', 'Quarterstaff', 'club', ['Log', 'Log', 'Planks', 'Stone']), ('Halberd', 'Halberd', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Planks']), ('Glaive', 'Glaive', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Hide']), ('Bardiche', 'Bardiche', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Thread']), ('Partisan', 'Partisan', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Bone']), ('Poleaxe', 'Poleaxe', 'polearm', ['IronIngot', 'Planks', 'Planks', 'CopperNugget']), ('Guisarme', 'Guisarme', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Stone']), ('Voulge', 'Voulge', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Fur']), ('Ranseur', 'Ranseur', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Feather']), ('Spetum', 'Spetum', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Leaves']), ('Fauchard', 'Fauchard', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Coins']), ('Naginata', 'Naginata', 'polearm', None), ('LochaberAxe', 'Lochaber axe', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Wool']), ('BecDeCorbin', 'Bec de corbin', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Charcoal']), ('LucerneHammer', 'Lucerne hammer', 'polearm', ['IronIngot', 'Planks', 'Planks', 'BoarTusk']), ('Billhook', 'Bill', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Scrap']), ('InfantryPike', 'Pike', 'spear', ['IronNugget', 'Planks', 'Planks', 'Hide']), ('WingedSpear', 'Winged spear', 'spear', ['IronNugget', 'Planks', 'Planks', 'Thread']), ('WarLance', 'War lance', 'spear', None), ('Trident', 'Trident', 'spear', None), ('Yari', 'Yari', 'spear', None), ('Ahlspiess', 'Awl pike', 'spear', ['IronNugget', 'Planks', 'Planks', 'Bone']), ('MilitaryFork', 'Military fork', 'spear', ['IronNugget', 'Planks', 'Planks', 'CopperNugget']), ('Javelin', 'Javelin', 'throwing', ['IronNugget', 'Planks', 'Feather', 'Planks']), ('WarScythe', 'War scythe', 'polearm', ['IronIngot', 'Planks', 'Planks', 'AmethystShard']), ('Scythe', "Reaper's scythe", 'scythe', ['IronIngot', 'Log', 'Thread', 'Planks']), ('Sickle', 'Sickle', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Feather']), ('Kama', 'Kama', 'dagger', None), ('Shortbow', 'Hunting shortbow', 'bow', ['Planks', 'Planks', 'Thread', 'Planks']), ('RecurveBow', 'Recurve bow', 'bow', ['Planks', 'Planks', 'Thread', 'Hide']), ('CompositeBow', 'Composite bow', 'bow', None), ('Yumi', 'Yumi', 'bow', None), ('Warbow', 'Yew warbow', 'bow', ['Planks', 'Planks', 'Thread', 'Thread']), ('HornBow', 'Horn bow', 'bow', None), ('Crossbow', 'Crossbow', 'crossbow', ['Planks', 'IronNugget', 'Thread', 'Hide']), ('Arbalest', 'Arbalest', 'crossbow', ['Planks', 'IronNugget', 'Thread', 'Thread']), ('RepeatingCrossbow', 'Repeating crossbow', 'crossbow', None), ('HandCrossbow', 'Hand crossbow', 'crossbow', ['Planks', 'IronNugget', 'Thread', 'Bone']), ('RoundShield', 'Round shield', 'shield', ['Planks', 'Planks', 'Hide', 'Planks']), ('KiteShield', 'Kite shield', 'shield', ['Planks', 'Planks', 'Hide', 'Hide']), ('HeaterShield', 'Heater shield', 'shield', ['Planks', 'Planks', 'Hide', 'Bone']), ('Buckler', 'Buckler', 'shield', ['Planks', 'Planks', 'Hide', 'CopperNugget']), ('TowerShield', 'Pavise', 'shield', ['Planks', 'Planks', 'Hide', 'Stone']), ('Targe', 'Targe', 'shield', ['Planks', 'Planks', 'Hide', 'Fur']), ('Francisca', 'Francisca', 'throwing', ['IronNugget', 'Planks', 'Feather', 'Hide']), ('ThrowingKnife', 'Throwing knife', 'throwing', ['IronNugget', 'Planks', 'Feather', 'Thread']), ('Tomahawk', 'Tomahawk', 'throwing', ['IronNugget', 'Planks', 'Feather', 'Bone']), ('Chakram', 'Chakram', 'throwing', None), ('Plumbata', 'Plumbata', 'throwing', ['IronNugget', 'Planks', 'Feather', 'CopperNugget']), ('ThrowingStar', 'Throwing star', 'throwing', None), ('ThrowingHammer', 'Throwing hammer', 'throwing', ['IronNugget', 'Planks', 'Feather', 'Stone']), ('Bolas', 'Bolas', 'throwing', None), ('HuntingSword', 'Hunting hanger', 'curved', ['IronIngot', 'IronIngot', 'Hide', 'Leaves']), ('Executioner', "Executioner's sword", 'greatsword', None), ('Tulwar', 'Tulwar', 'curved', None), ('FellingAxe', "Woodsman's axe", 'axe', ['IronIngot', 'Log', 'Log', 'CopperNugget']), ('Labrys', 'Labrys', 'greataxe', None), ('WarMallet', 'War mallet', 'hammer', ['IronIngot', 'IronIngot', 'Bone', 'CopperNugget']), ('Shestopyor', 'Shestopyor', 'mace', ['IronIngot', 'IronIngot', 'Stone', 'Fur']), ('Goedendag', 'Goedendag', 'maul', ['IronIngot', 'Stone', 'Stone', 'Thread']), ('Mancatcher', 'Glaive-guisarme', 'polearm', ['IronIngot', 'Planks', 'Planks', 'Log']), ('SwordBreaker', 'Swordbreaker', 'dagger', ['IronIngot', 'Hide', 'Thread', 'Leaves'])]

# class: rig, style, kind, damage, reach, speed, stamina, stagger, damage_type, can_sever, weight,
# length range, grip fraction
CLASSES = {
    "sword": ("sword", "combo", "upright", (17, 18), (1.88, 2.15), (1.042, 1.133), (0.821, 0.908), 0.22, "slash", True, "medium", (0.78, 1.0), 0.12),
    "curved": ("sword", "combo", "upright", (16, 17), (1.80, 2.20), (1.098, 1.246), (0.748, 0.871), 0.2, "slash", True, "medium", (0.72, 1.05), 0.12),
    "longsword": ("sword", "combo", "upright", (21, 21), (2.29, 2.38), (0.946, 0.967), (0.98, 1.005), 0.26, "slash", True, "medium", (1.1, 1.2), 0.16),
    "rapier": ("sword", "thrust", "upright", (15, 17), (2.01, 2.44), (1.155, 1.288), (0.735, 0.837), 0.14, "pierce", False, "light", (0.95, 1.2), 0.12),
    "greatsword": ("sword", "heavy", "upright", (26, 28), (2.33, 2.89), (0.77, 0.852), (1.215, 1.372), 0.45, "slash", True, "heavy", (1.35, 1.8), 0.13),
    "dagger": ("sword", "quick", "upright", (12, 13), (1.53, 1.64), (1.315, 1.41), (0.595, 0.647), 0.12, "pierce", False, "light", (0.3, 0.45), 0.18),
    "axe": ("sword", "combo", "upright", (20, 21), (1.98, 2.05), (0.961, 0.984), (0.969, 0.997), 0.28, "slash", True, "medium", (0.7, 0.9), 0.08),
    "greataxe": ("sword", "heavy", "upright", (29, 30), (2.45, 2.66), (0.739, 0.768), (1.386, 1.453), 0.5, "slash", True, "heavy", (1.4, 1.7), 0.1),
    "mace": ("sword", "combo", "upright", (21, 22), (1.83, 2.03), (0.902, 0.968), (0.978, 1.064), 0.4, "blunt", False, "medium", (0.6, 0.8), 0.1),
    "maul": ("sword", "heavy", "upright", (32, 34), (2.35, 2.60), (0.682, 0.716), (1.509, 1.598), 0.6, "blunt", False, "heavy", (1.1, 1.5), 0.2),
    "flail": ("sword", "combo", "upright", (23, 28), (2.05, 2.79), (0.757, 0.885), (1.093, 1.317), 0.45, "blunt", False, "medium", (0.8, 1.2), 0.12),
    "hammer": ("sword", "combo", "upright", (22, 22), (1.90, 1.92), (0.923, 0.929), (1.037, 1.046), 0.42, "blunt", False, "medium", (0.6, 0.8), 0.1),
    "club": ("sword", "combo", "upright", (14, 21), (1.80, 3.80), (0.753, 1.049), (0.85, 1.189), 0.35, "blunt", False, "light", (0.6, 1.9), 0.1),
    "polearm": ("spear", "polearm", "upright", (25, 26), (3.61, 3.85), (0.807, 0.857), (1.138, 1.223), 0.38, "slash", True, "heavy", (2.0, 2.4), 0.25),
    "spear": ("spear", "thrust", "upright", (19, 26), (3.58, 4.33), (0.671, 1.043), (0.951, 1.235), 0.2, "pierce", False, "medium", (1.6, 4.04), 0.15),
    "throwing": ("sword", "quick", "upright", (9, 16), (1.39, 2.55), (0.952, 1.546), (0.487, 0.872), 0.15, "slash", False, "light", (0.2, 1.39), 0.3),
    "scythe": ("sword", "sweep", "upright", (24, 24), (2.92, 2.92), (0.792, 0.792), (1.215, 1.215), 0.3, "slash", True, "heavy", (1.7, 1.7), 0.2),
    "bow": ("bow", "ranged", "bow", (0, 0), (2.07, 3.24), (0.887, 1.096), (0.0, 0.0), 0.0, "pierce", False, "light", (1.2, 1.8), 0.5),
    "crossbow": ("bow", "ranged", "crossbow", (0, 0), (1.64, 2.17), (0.946, 1.155), (0.0, 0.0), 0.0, "pierce", False, "medium", (0.6, 1.0), 0.5),
    "shield": ("shield", "bash", "shield", (7, 9), (2.0, 2.0), (0.671, 1.635), (0.608, 1.189), 0.6, "blunt", False, "medium", (0.32, 1.4), 0.5),
}

# The rows given whole: damage, reach, speed, stamina, stagger, length, fist.
TELLING = {
    "ArmingSword": (18, 2.13, 1.047, 0.903, 0.22, 0.96, 0.1208),
    "Greatsword": (28, 2.75, 0.786, 1.338, 0.45, 1.6, 0.1344),
    "Dirk": (13, 1.61, 1.338, 0.634, 0.12, 0.42, 0.1786),
    "Halberd": (26, 3.81, 0.814, 1.21, 0.38, 2.16, 0.2546),
    "InfantryPike": (26, 4.33, 0.671, 1.235, 0.2, 4.04, 0.146),
    "GreatMorningStar": (34, 2.6, 0.682, 1.598, 0.6, 1.44, 0.2569),
    "Buckler": (7, 2.0, 1.635, 0.608, 0.6, 0.32, 0.5),
    "Trident": (19, 3.58, 1.043, 0.951, 0.2, 1.69, 0.2544),
    "Javelin": (16, 2.55, 0.952, 0.872, 0.15, 1.39, 0.1007),
}
BOWS = {"Shortbow": (1.05, 1.05), "RecurveBow": (1.09, 1.1), "CompositeBow": (1.06, 1.07), "Yumi": (1.38, 1.44),
        "Warbow": (1.31, 1.35), "HornBow": (1.02, 1.01), "Crossbow": (1.62, 1.52), "Arbalest": (1.7, 1.7),
        "RepeatingCrossbow": (1.6, 1.48), "HandCrossbow": (1.48, 1.21)}
BLOCK = {"RoundShield": 0.9, "KiteShield": 0.9, "HeaterShield": 0.9, "Targe": 0.9, "Buckler": 0.7, "TowerShield": 0.98}
THROWN = {"Trident": 24, "Javelin": 22, "Francisca": 20, "Tomahawk": 19, "Chakram": 18, "ThrowingHammer": 17,
          "Plumbata": 15, "ThrowingKnife": 14, "ThrowingStar": 12, "Bolas": 10}
POINT_FIRST = {"Trident", "Javelin"}
HEAVY = {"MilitaryFlail", "Quarterstaff", "InfantryPike", "WarLance", "Javelin", "Bolas", "Yumi", "Warbow",
         "TowerShield"}
FIXED_LENGTH = {"ThrowingStar": (0.2, 0.55), "Chakram": (0.3, 0.55), "WarLance": (3.4, 0.03), "Quarterstaff": (1.9, 0.5)}
SPECIES = ["demon_knight", "skeleton", "goblin", "drowned", "mummy", "husk", "zombie", "ghoul", "swamp_hag",
           "skeleton_archer"]


def unit(text):
    return int.from_bytes(hashlib.sha256(text.encode()).digest()[:8], "big") / 2.0**64


def slot_id(slot):
    return "-".join(w.lower() for w in re.findall(r"[A-Z][a-z]*", slot))


def spread(members, field, lo, hi, digits):
    """The first member of a class takes the low end, the last the high end, the others a hashed
    point between."""
    out = {}
    for i, slot in enumerate(members):
        if len(members) == 1 or lo == hi:
            f = 0.5 if lo != hi else 0.0
        elif i == 0:
            f = 0.0
        elif i == len(members) - 1:
            f = 1.0
        else:
            f = unit(slot + field)
        v = lo + (hi - lo) * f
        out[slot] = int(round(v)) if digits == 0 else round(v, digits)
    return out


def build():
    by_class = {}
    for slot, _, cls, _ in ROWS:
        by_class.setdefault(cls, []).append(slot)
    numbers = {}
    for cls, members in by_class.items():
        c = CLASSES[cls]
        free = [m for m in members if m not in TELLING]
        dmg = spread(free, "damage", *c[3], 0)
        reach = spread(free, "reach", *c[4], 2)
        speed = spread(free, "speed", *c[5], 3)
        stamina = spread(free, "stamina", *c[6], 3)
        length = spread(free, "length", *c[11], 2)
        for m in free:
            fist = c[12] if c[12] == 0.5 else round(c[12] * (0.85 + 0.3 * unit(m + "fist")), 4)
            numbers[m] = [dmg[m], reach[m], speed[m], stamina[m], c[7], length[m], fist]
        for m in members:
            if m in TELLING:
                numbers[m] = list(TELLING[m])
        for m, (ln, fist) in FIXED_LENGTH.items():
            if m in members:
                numbers[m][5], numbers[m][6] = ln, fist
    numbers["LucerneHammer"][4] = 0.532
    loot = assign_loot()
    weapons = []
    for slot, name, cls, recipe in ROWS:
        c = CLASSES[cls]
        d, reach, speed, stamina, stagger, length, fist = numbers[slot]
        rig, kind = c[0], c[2]
        damage_type, sever, weight = c[8], c[9], c[10]
        if slot in ("Sickle", "Kama"):
            damage_type, sever = "slash", True
        if slot == "Goedendag":
            damage_type = "pierce"
        if slot == "BecDeCorbin":
            damage_type, sever = "pierce", False
        if slot == "LucerneHammer":
            damage_type, sever = "blunt", False
        if slot in ("ThrowingHammer", "Bolas"):
            damage_type = "blunt"
        if slot == "Javelin":
            rig, kind = "spear", "javelin"
        if slot in HEAVY:
            weight = "heavy"
        w = {"slot": slot, "id": slot_id(slot), "name": name, "rig": rig, "style": c[1], "damage": d,
             "reach": reach, "speed": speed, "stamina": stamina, "stagger": stagger, "damage_type": damage_type,
             "can_sever": sever, "weight": weight, "length": length}
        if slot in BOWS:
            w["power"], w["draw"] = BOWS[slot]
        if slot in BLOCK:
            w["block"] = BLOCK[slot]
        if slot in THROWN:
            w["thrown"] = THROWN[slot]
        if slot in POINT_FIRST:
            w["point_first"] = True
        w["fist"] = fist
        w["kind"] = kind
        w["recipe"] = recipe
        w["loot"] = loot.get(slot, [])
        w["class"] = cls
        weapons.append(w)
    return {"weapons": weapons}


def assign_loot():
    """Every loot-only weapon and 36 crafted ones (the arming sword and the spatha among them)
    drop from creatures; 19 of the 66 from two species."""
    loot_only = [s for s, _, _, r in ROWS if r is None]
    crafted = sorted((s for s, _, _, r in ROWS if r is not None and s not in ("ArmingSword", "Spatha")),
                     key=lambda s: unit(s + "loot"))[:34]
    carriers = loot_only + ["ArmingSword", "Spatha"] + crafted
    twice = set(sorted((s for s in carriers if s not in ("ArmingSword", "Spatha")),
                       key=lambda s: unit(s + "twice"))[:18]) | {"Spatha"}
    out = {}
    for s in carriers:
        first = SPECIES[int(unit(s + "species") * len(SPECIES))]
        chance = 0.06 if s in loot_only else 0.03
        entries = [{"species": first, "chance": chance}]
        if s in twice:
            second = SPECIES[(SPECIES.index(first) + 1 + int(unit(s + "second") * (len(SPECIES) - 1))) % len(SPECIES)]
            entries.append({"species": second, "chance": 0.03})
        out[s] = entries
    out["ArmingSword"] = [{"species": "skeleton", "chance": 0.03}]
    out["Spatha"] = [{"species": "skeleton", "chance": 0.03}, {"species": "mummy", "chance": 0.03}]
    return out


def check(doc):
    ws = doc["weapons"]
    assert len(ws) == 124
    assert sum(1 for w in ws if w["recipe"] is None) == 30
    with_loot = [w for w in ws if w["loot"]]
    assert len(with_loot) == 66, len(with_loot)
    assert sum(1 for w in with_loot if len(w["loot"]) == 2) == 19
    assert all(w["loot"] for w in ws if w["recipe"] is None)
    assert max(w["damage"] for w in ws) == 34 and min(w["reach"] for w in ws) == 1.39
    assert max(w["reach"] for w in ws) == 4.33 and max(w["speed"] for w in ws) == 1.635
    assert min(w["speed"] for w in ws) == 0.671 and max(w["stamina"] for w in ws) == 1.598
    assert all(0.03 <= w["fist"] <= 0.55 for w in ws) and max(w["length"] for w in ws) == 4.04
    assert min(w["length"] for w in ws) == 0.2


def main():
    doc = build()
    check(doc)
    safe_write.write_text(sys.argv[1], json.dumps(doc, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
