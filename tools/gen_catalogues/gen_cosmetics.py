#!/usr/bin/env python3
"""Writes cosmetics.json, the catalogue of the hundred wearable items in slot order.

Ten looks are fixed (the red cap, the red cape, the jetpack, the dragon wings, the sunny scout, the
mint ribbon, the cloud puffs, the fireflies, the fairy dragon and the wave); the other ninety are
ours, built from each item's name: hats and back items as boxes on the head or torso shaped like
what they name, trails and auras from a form per name, skins and pets naming the generated
"cosm-skin-*" and pet models. Deterministic: no randomness, fixed rounding.

    gen_cosmetics.py <output file>
"""
import json
import sys

import safe_write

SLOTS = ["skin", "chapeau", "trainee", "dos", "familier", "aura", "emote", "cadre", "titre"]

IDS = {
    "skin": "sunny_scout ocean_ranger berry_ranger snow_ranger ember_ranger neon_ranger shadow_ranger "
            "golden_ranger cosmic_ranger robot_chef mushroom_buddy gingerbread_hero captain_quack "
            "frog_wizard penguin_patrol dj_beatblock star_cadet fox_knight bunny_knight midnight_ninja "
            "mech_pilot frost_wizard monkey_king halo_knight inferno_knight",
    "chapeau": "red_cap beanie straw bucket flower_crown headphones propeller pirate cowboy bunny_ears "
               "cat_ears chef pumpkin_lantern viking wizard top_hat dino_hood crown halo flame_crown",
    "trainee": "cloud_puffs mint_ribbon bubbles autumn_leaves gold_sparkles heartbeat music_notes "
               "candy_stripe retro_pixels fire_dash frost_crystals lightning rainbow comet galaxy",
    "dos": "backpack_explorer red_cape turtle_shell butterfly_wings jetpack party_balloon dragon_wings "
           "royal_cape fairy_wings angel_wings mech_wings phoenix_wings",
    "familier": "fox_kit bunny penguin snowy_owl rainbow_slime griffon_chick baby_dragon fairy_dragon",
    "aura": "fireflies snowfall hearts cherry_petals embers static_spark starlight void_rift",
    "emote": "wave facepalm dab floss",
    "cadre": "oak gold crystal dragon",
    "titre": "explorer master_builder dragon_tamer living_legend",
}
PREFIX = {"skin": "skin_", "chapeau": "hat_", "trainee": "trail_", "dos": "back_", "familier": "pet_",
          "aura": "aura_", "emote": "emote_", "cadre": "frame_", "titre": "title_"}
COUNTS = {"skin": 25, "chapeau": 20, "trainee": 15, "dos": 12, "familier": 8, "aura": 8, "emote": 4,
          "cadre": 4, "titre": 4}
RARITIES = ["commun", "rare", "epique", "legendaire", "mythique"]


def r3(v):
    return float(f"{v:.3f}") + 0.0


def cube(x0, y0, z0, x1, y1, z1, colour, glow=0):
    return [r3(x0), r3(y0), r3(z0), r3(x1), r3(y1), r3(z1), colour, glow]


def part(anim, pivot, cubes):
    return {"anim": anim, "pivot": [r3(p) for p in pivot], "cubes": cubes}


# ---- hats: on the head bone, y 0 at the top of the head, the face toward -z, a head 8 wide.

def brimmed(top, brim, height, brim_w=6.0, band=None):
    c = [cube(-brim_w, 0, -brim_w, brim_w, 0.6, brim_w, brim),
         cube(-4.2, 0.6, -4.2, 4.2, height, 4.2, top)]
    if band:
        c.append(cube(-4.3, 0.6, -4.3, 4.3, 1.6, 4.3, band))
    return c


def ears(colour, inner, height, width=1.6):
    c = []
    for s in (-1, 1):
        x = s * 2.6
        c.append(cube(x - width, 0, -0.6, x + width, height, 0.6, colour))
        c.append(cube(x - width / 2, 0.5, -0.7, x + width / 2, height - 0.6, -0.6, inner))
    return c


def hat_look(name):
    if name == "red_cap":
        return [part("fixe", (0, 0, 0), [
            cube(-4.5, 0, -4.5, 4.5, 3, 4.5, "#d62e2e"), cube(-3.6, 3, -3.6, 3.6, 4, 3.6, "#d62e2e"),
            cube(-0.5, 4, -0.5, 0.5, 4.5, 0.5, "#f4f4f4"), cube(-4, 0, -8.5, 4, 0.6, -4.5, "#a81f22"),
            cube(-1.5, 0.8, -4.7, 1.5, 2.6, -4.5, "#f4f4f4")])]
    if name == "beanie":
        return [part("fixe", (0, 0, 0), [cube(-4.4, -1, -4.4, 4.4, 1, 4.4, "#2f6fb8"),
                                         cube(-4.2, 1, -4.2, 4.2, 3.4, 4.2, "#3f86d6"),
                                         cube(-1, 3.4, -1, 1, 4.8, 1, "#f0f0f0")])]
    if name == "straw":
        return [part("fixe", (0, 0, 0), brimmed("#e6c66a", "#d8b453", 3.2, 7.5, "#b8332e"))]
    if name == "bucket":
        return [part("fixe", (0, 0, 0), [cube(-5.5, 0, -5.5, 5.5, 1.2, 5.5, "#7d8f5a"),
                                         cube(-4.4, 1.2, -4.4, 4.4, 4, 4.4, "#8fa366")])]
    if name == "flower_crown":
        c = [cube(-4.4, 0, -4.4, 4.4, 0.8, 4.4, "#4f9a3c")]
        colours = ["#ff7fb0", "#ffd84a", "#b07fff", "#ffffff"]
        for i, (x, z) in enumerate([(-4, -4), (0, -4.6), (4, -4), (4.6, 0), (4, 4), (0, 4.6), (-4, 4), (-4.6, 0)]):
            c.append(cube(x - 0.9, 0.4, z - 0.9, x + 0.9, 1.8, z + 0.9, colours[i % 4]))
        return [part("fixe", (0, 0, 0), c)]
    if name == "headphones":
        return [part("fixe", (0, 0, 0), [cube(-4.6, 0, -0.8, 4.6, 1, 0.8, "#2a2a30"),
                                         cube(-5.4, -5, -1.8, -4.2, 0, 1.8, "#2a2a30"),
                                         cube(4.2, -5, -1.8, 5.4, 0, 1.8, "#2a2a30"),
                                         cube(-5.6, -4.2, -1.2, -5.4, -1, 1.2, "#37d0ff", 1.5),
                                         cube(5.4, -4.2, -1.2, 5.6, -1, 1.2, "#37d0ff", 1.5)])]
    if name == "propeller":
        return [part("fixe", (0, 0, 0), [cube(-4.5, 0, -4.5, 4.5, 3, 4.5, "#3b7de0"),
                                         cube(-0.4, 3, -0.4, 0.4, 5, 0.4, "#f4d03f")]),
                part("tourne", (0, 5, 0), [cube(-6, 5, -0.8, 6, 5.4, 0.8, "#e03b3b"),
                                           cube(-0.8, 5, -6, 0.8, 5.4, 6, "#3be06a")])]
    if name == "pirate":
        return [part("fixe", (0, 0, 0), [cube(-6, 0, -3, 6, 3.5, 3, "#1d1d22"),
                                         cube(-3, 3.5, -2.4, 3, 4.5, 2.4, "#1d1d22"),
                                         cube(-1, 1.2, -3.2, 1, 2.8, -3, "#f4f4f4")])]
    if name == "cowboy":
        return [part("fixe", (0, 0, 0), brimmed("#8a5a2b", "#7a4e24", 4.2, 8.0, "#3a2412"))]
    if name == "bunny_ears":
        return [part("fixe", (0, 0, 0), ears("#f4f4f4", "#ffb6c8", 9.0, 1.2))]
    if name == "cat_ears":
        return [part("fixe", (0, 0, 0), ears("#3a3a3a", "#ff9fb4", 3.2, 1.5))]
    if name == "chef":
        return [part("fixe", (0, 0, 0), [cube(-4.4, 0, -4.4, 4.4, 3, 4.4, "#fafafa"),
                                         cube(-5.4, 3, -5.4, 5.4, 7, 5.4, "#ffffff")])]
    if name == "pumpkin_lantern":
        return [part("fixe", (0, 0, 0), [cube(-5, -1, -5, 5, 6, 5, "#f08a24"),
                                         cube(-0.6, 6, -0.6, 0.6, 7.5, 0.6, "#4f7a2a"),
                                         cube(-3, 2, -5.2, -1, 3.5, -5, "#ffe066", 2.4),
                                         cube(1, 2, -5.2, 3, 3.5, -5, "#ffe066", 2.4)])]
    if name == "viking":
        return [part("fixe", (0, 0, 0), [cube(-4.6, 0, -4.6, 4.6, 3.5, 4.6, "#9aa0a8"),
                                         cube(-4.7, 0, -4.7, 4.7, 1, 4.7, "#7a5a3a"),
                                         cube(-7, 2, -0.8, -4.6, 3.4, 0.8, "#f0e6cc"),
                                         cube(-7.6, 3.4, -0.6, -6.2, 6, 0.6, "#f0e6cc"),
                                         cube(4.6, 2, -0.8, 7, 3.4, 0.8, "#f0e6cc"),
                                         cube(6.2, 3.4, -0.6, 7.6, 6, 0.6, "#f0e6cc")])]
    if name == "wizard":
        c = [cube(-7, 0, -7, 7, 0.6, 7, "#3b2a8c")]
        for i in range(5):
            w = 4.4 - i * 0.9
            c.append(cube(-w, 0.6 + i * 2, -w, w, 2.6 + i * 2, w, "#4a35b0"))
        c.append(cube(-1.2, 3, -4.5, 1.2, 4.6, -4.3, "#ffe24a", 2.0))
        return [part("fixe", (0, 0, 0), c)]
    if name == "top_hat":
        return [part("fixe", (0, 0, 0), brimmed("#15151a", "#15151a", 8.0, 6.5, "#8c1c2a"))]
    if name == "dino_hood":
        c = [cube(-4.8, -3, -4.8, 4.8, 1.2, 4.8, "#4fb04a")]
        for i, z in enumerate([-3, -1, 1, 3, 5]):
            c.append(cube(-0.6, 1.2, z - 0.8, 0.6, 2.6 - abs(i - 2) * 0.3, z + 0.8, "#f0d04a"))
        return [part("fixe", (0, 0, 0), c)]
    if name == "crown":
        c = [cube(-4.4, 0, -4.4, 4.4, 2, 4.4, "#f2c230")]
        for x, z in [(-3.6, -4.4), (0, -4.4), (3.6, -4.4), (-3.6, 4.4), (0, 4.4), (3.6, 4.4)]:
            c.append(cube(x - 0.7, 2, z - 0.2 if z < 0 else z - 0.6, x + 0.7, 3.6, z + 0.6 if z < 0 else z + 0.2,
                          "#f2c230"))
        c.append(cube(-0.8, 0.6, -4.6, 0.8, 1.6, -4.4, "#e0304a", 1.6))
        return [part("fixe", (0, 0, 0), c)]
    if name == "halo":
        return [part("flotte", (0, 3, 0), [cube(-4, 3, -4, 4, 3.6, -3, "#fff2a0", 2.8),
                                           cube(-4, 3, 3, 4, 3.6, 4, "#fff2a0", 2.8),
                                           cube(-4, 3, -3, -3, 3.6, 3, "#fff2a0", 2.8),
                                           cube(3, 3, -3, 4, 3.6, 3, "#fff2a0", 2.8)])]
    if name == "flame_crown":
        return [part("fixe", (0, 0, 0), [cube(-4.4, 0, -4.4, 4.4, 1.5, 4.4, "#5a2a1a")]),
                part("flamme", (0, 1.5, 0), [cube(-3.5, 1.5, -3.5, -1.5, 5, -1.5, "#ff7a1a", 3.0),
                                             cube(1.5, 1.5, -3.5, 3.5, 4.4, -1.5, "#ffb01a", 3.0),
                                             cube(-1, 1.5, -1, 1, 6, 1, "#ffd84a", 3.4),
                                             cube(-3.5, 1.5, 1.5, -1.5, 4.2, 3.5, "#ff5a1a", 2.6),
                                             cube(1.5, 1.5, 1.5, 3.5, 5, 3.5, "#ff9a1a", 3.0)])]
    raise KeyError(name)


# ---- back items: on the torso bone, y 0 at the waist, 12 up to the shoulders, the back toward +z.

def wing_pair(colour, edge, span, height, glow=0, count=6):
    out = []
    for anim, s in (("aile_d", 1), ("aile_g", -1)):
        c = []
        for i in range(count):
            x0 = s * (0.6 + i * span / count)
            x1 = s * (0.6 + (i + 1) * span / count)
            top = 11 + height * (0.3 + 0.7 * (1 - abs(i - count * 0.6) / count))
            bottom = 11 - height * (1 - i / count)
            c.append(cube(min(x0, x1), bottom, 0.8, max(x0, x1), top, 1.3, edge if i == count - 1 else colour, glow))
        out.append(part(anim, (s * 0.6, 11, 0.8), c))
    return out


def back_look(name):
    if name == "red_cape":
        return [part("cape", (0, 11, 0.3), [cube(-4.5, -10, 0, 4.5, 11, 0.6, "#d12f3a"),
                                            cube(-4.5, -10, 0.6, 4.5, -9, 0.8, "#a51f2a"),
                                            cube(-4.7, 10, 0, 4.7, 11.6, 1, "#9e1c27")])]
    if name == "royal_cape":
        return [part("cape", (0, 11, 0.3), [cube(-5, -11, 0, 5, 11, 0.6, "#5a2a9c"),
                                            cube(-5, -11, 0.6, 5, -10, 0.8, "#f2c230"),
                                            cube(-5.4, 10, 0, 5.4, 12, 1.2, "#f4f4f4")])]
    if name == "backpack_explorer":
        return [part("fixe", (0, 0, 0), [cube(-3.5, 2, 0, 3.5, 10.5, 3.5, "#8a5a2b"),
                                         cube(-3, 2.5, 3.5, 3, 6, 4.5, "#6e4520"),
                                         cube(-3.6, 10.5, 0.5, 3.6, 11.5, 3, "#3e6e3a"),
                                         cube(-3.8, 0.5, 0.5, 3.8, 2, 3.2, "#c8b48a")])]
    if name == "turtle_shell":
        return [part("fixe", (0, 0, 0), [cube(-5, 1, 0, 5, 11, 2.5, "#3f8a3a"),
                                         cube(-4, 2, 2.5, 4, 10, 4, "#5aa84a"),
                                         cube(-2, 4, 4, 2, 8, 4.6, "#7cc85a")])]
    if name == "jetpack":
        fixed = [cube(-4, 2, 0, -0.5, 10, 3, "#a0a6b0"), cube(0.5, 2, 0, 4, 10, 3, "#a0a6b0"),
                 cube(-0.5, 4, 0.5, 0.5, 9, 2.5, "#5a5f68"), cube(-4, 10, 0.3, -0.5, 11, 2.7, "#e03b3b"),
                 cube(0.5, 10, 0.3, 4, 11, 2.7, "#e03b3b"), cube(-3.5, 0.6, 0.5, -1, 2, 2.5, "#3a3d44"),
                 cube(1, 0.6, 0.5, 3.5, 2, 2.5, "#3a3d44"), cube(-4.2, 6, 3, -0.3, 6.6, 3.3, "#f4d03f"),
                 cube(0.3, 6, 3, 4.2, 6.6, 3.3, "#f4d03f")]
        flame = [cube(-3, -1.6, 0.8, -1.5, 0.6, 2.2, "#ffb01a", 2.6), cube(1.5, -1.6, 0.8, 3, 0.6, 2.2, "#ffb01a", 2.6),
                 cube(-2.7, -3, 1.1, -1.8, -1.6, 1.9, "#fff07a", 3.4), cube(1.8, -3, 1.1, 2.7, -1.6, 1.9, "#fff07a", 3.4)]
        return [part("fixe", (0, 0, 0), fixed), part("flamme", (0, -0.6, 1.5), flame)]
    if name == "party_balloon":
        return [part("fixe", (0, 0, 0), [cube(-0.15, 8, 0.8, 0.15, 20, 1.1, "#f4f4f4")]),
                part("flotte", (0, 22, 1), [cube(-2.5, 20, -1.5, 2.5, 26, 3.5, "#ff4a7a"),
                                            cube(-0.5, 19.4, 0.5, 0.5, 20, 1.5, "#d03060")])]
    if name == "dragon_wings":
        return wing_pair("#8a2a2a", "#5a1a1a", 9.0, 7.0)
    if name == "butterfly_wings":
        return wing_pair("#ff9a3a", "#2a2a2a", 7.0, 6.0)
    if name == "fairy_wings":
        return wing_pair("#b8f0ff", "#ffb8f0", 6.0, 6.5, 1.2)
    if name == "angel_wings":
        return wing_pair("#fafafa", "#e8e8f0", 10.0, 8.0, 0.6)
    if name == "mech_wings":
        return wing_pair("#6a7480", "#37d0ff", 8.0, 5.0)
    if name == "phoenix_wings":
        return wing_pair("#ff6a1a", "#ffd84a", 10.0, 7.5, 2.4)
    raise KeyError(name)


# ---- trails and auras.

TRAILS = {
    "cloud_puffs": {"type": "particules", "motif": "cube", "couleurs": ["#ffffff", "#e8eef5"], "taille": 0.16,
                    "duree": 0.9, "lueur": 1.1, "monte": 0.25, "densite": 2},
    "mint_ribbon": {"type": "ruban", "couleurs": ["#b8ffe0", "#3fd6a0"], "largeur": 0.22, "duree": 0.7,
                    "lueur": 1.8},
    "bubbles": {"type": "particules", "motif": "bulle", "couleurs": ["#bfefff", "#7fd8ff"], "taille": 0.12,
                "duree": 1.2, "lueur": 1.2, "monte": 0.5, "densite": 2},
    "autumn_leaves": {"type": "particules", "motif": "feuille", "couleurs": ["#e0782a", "#c0401e", "#e8b030"],
                      "taille": 0.14, "duree": 1.4, "lueur": 0.6, "monte": -0.3, "densite": 1},
    "gold_sparkles": {"type": "particules", "motif": "etincelle", "couleurs": ["#fff2a0", "#f2c230"],
                      "taille": 0.08, "duree": 0.8, "lueur": 2.6, "monte": 0.1, "densite": 3},
    "heartbeat": {"type": "particules", "motif": "coeur", "couleurs": ["#ff4a7a", "#ff9ab8"], "taille": 0.02,
                  "duree": 1.0, "lueur": 1.6, "monte": 0.35, "densite": 1},
    "music_notes": {"type": "particules", "motif": "note", "couleurs": ["#7f6aff", "#3ad0ff", "#ff6ad0"],
                    "taille": 0.025, "duree": 1.1, "lueur": 1.4, "monte": 0.45, "densite": 1},
    "candy_stripe": {"type": "ruban", "couleurs": ["#ff4a5a", "#ffffff"], "largeur": 0.2, "duree": 0.8,
                     "lueur": 1.2, "rayures": True},
    "retro_pixels": {"type": "particules", "motif": "cube", "couleurs": ["#3aff6a", "#ff3ad0", "#3ad0ff"],
                     "taille": 0.1, "duree": 0.9, "lueur": 2.0, "monte": 0.0, "densite": 3},
    "fire_dash": {"type": "flammes", "couleurs": ["#fff07a", "#ffb01a", "#ff4a1a"], "taille": 0.18,
                  "duree": 0.6, "lueur": 3.0, "monte": 0.8, "densite": 3},
    "frost_crystals": {"type": "particules", "motif": "flocon", "couleurs": ["#e8f8ff", "#9ad8ff"],
                       "taille": 0.025, "duree": 1.2, "lueur": 1.8, "monte": -0.1, "densite": 2},
    "lightning": {"type": "eclair", "couleurs": ["#ffffff", "#9ad8ff", "#5a8aff"], "largeur": 0.04,
                  "duree": 0.5, "lueur": 3.4},
    "rainbow": {"type": "arc_en_ciel", "couleurs": ["#ff3a3a", "#ffa03a", "#fff03a", "#3aff6a", "#3ab0ff",
                                                    "#8a5aff"], "largeur": 0.06, "duree": 1.0, "lueur": 1.6},
    "comet": {"type": "comete", "couleurs": ["#ffffff", "#9ad8ff", "#3a6aff"], "taille": 0.03, "duree": 0.9,
              "lueur": 3.0, "largeur": 0.25},
    "galaxy": {"type": "galaxie", "motif": "etoile", "couleurs": ["#b08aff", "#5a3aff", "#ff8af0", "#ffffff"],
               "taille": 0.02, "duree": 1.3, "lueur": 2.4, "monte": 0.05, "densite": 3, "largeur": 0.35},
}

AURAS = {
    "fireflies": {"type": "orbite", "motif": "cube", "couleurs": ["#e8ff6a", "#b4ff4a"], "nombre": 10,
                  "rayon": 0.85, "taille": 0.06, "vitesse": 0.6, "lueur": 3.0, "clignote": True},
    "snowfall": {"type": "tombe", "motif": "flocon", "couleurs": ["#ffffff", "#dff2ff"], "nombre": 16,
                 "rayon": 0.9, "taille": 0.015, "vitesse": 0.5, "lueur": 1.4},
    "hearts": {"type": "monte", "motif": "coeur", "couleurs": ["#ff4a7a", "#ff9ab8"], "nombre": 8,
               "rayon": 0.7, "taille": 0.015, "vitesse": 0.6, "lueur": 1.8},
    "cherry_petals": {"type": "tombe", "motif": "feuille", "couleurs": ["#ffb8d0", "#ffd8e6"], "nombre": 14,
                      "rayon": 1.0, "taille": 0.08, "vitesse": 0.4, "lueur": 1.0},
    "embers": {"type": "monte", "motif": "etincelle", "couleurs": ["#ffb01a", "#ff5a1a"], "nombre": 14,
               "rayon": 0.7, "taille": 0.05, "vitesse": 0.9, "lueur": 3.0, "clignote": True},
    "static_spark": {"type": "crepite", "motif": "eclair", "couleurs": ["#bfe8ff", "#5a8aff"], "nombre": 8,
                     "rayon": 0.75, "taille": 0.02, "vitesse": 1.6, "lueur": 3.4, "clignote": True},
    "starlight": {"type": "spirale", "motif": "etoile", "couleurs": ["#fff6c0", "#ffe06a"], "nombre": 12,
                  "rayon": 0.8, "taille": 0.015, "vitesse": 0.7, "lueur": 2.6},
    "void_rift": {"type": "vortex", "motif": "cube", "couleurs": ["#5a1a9c", "#1a0a30", "#c08aff"],
                  "nombre": 18, "rayon": 1.0, "taille": 0.07, "vitesse": 1.2, "lueur": 2.2},
}

# pets: model, scale, flies, rest / walk / run clips, sparkles.
PETS = {
    "fox_kit": ("fox", 0.5, False, "idle", "walk", "walk", None),
    "bunny": ("rabbit", 0.6, False, "idle", "walk", "walk", None),
    "penguin": ("penguin", 0.5, False, "idle", "walk", "walk", None),
    "snowy_owl": ("snowy_owl", 0.5, True, "glide", "fly", "fly", None),
    "rainbow_slime": ("cosm-pet-rainbow-slime", 0.6, False, "bounce_idle", "walk", "walk",
                      {"couleur": "#ffffff", "nombre": 4}),
    "griffon_chick": ("cosm-pet-griffon-chick", 0.7, False, "idle", "walk", "run_flap", None),
    "baby_dragon": ("cosm-pet-baby-dragon", 0.8, True, "dragon_hover", "fly", "fly",
                    {"couleur": "#ff9a3a", "nombre": 4}),
    "fairy_dragon": ("cosm-pet-fairy-dragon", 1.0, True, "dragon_hover", "fly", "fly",
                     {"couleur": "#ff9cf0", "nombre": 6}),
}

EMOTE_LOOPS = {"wave": 2, "facepalm": 1, "dab": 1, "floss": 3}

FULL_BODY = ["right_item", "left_item", "left_item_bow", "left_item_bow_arrow", "left_item_bow_string_lower",
             "left_item_bow_string_upper"]


def look(slot, name, index):
    if slot == "skin":
        return {"modele": "cosm-skin-" + name.replace("_", "-"),
                "masquer": ["right_item"] if index % 3 != 2 or name == "sunny_scout" else FULL_BODY}
    if slot == "chapeau":
        return {"os": "head", "parties": hat_look(name)}
    if slot == "dos":
        return {"os": "torso", "parties": back_look(name)}
    if slot == "trainee":
        return TRAILS[name]
    if slot == "aura":
        return AURAS[name]
    if slot == "familier":
        m, scale, fly, rest, walk, run, glow = PETS[name]
        return {"modele": m, "echelle": scale, "vol": fly, "repos": rest, "marche": walk, "course": run,
                "lueur": glow}
    if slot == "emote":
        return {"clip": "emote_" + name, "boucles": EMOTE_LOOPS[name]}
    if slot == "cadre":
        return {"site": "profil", "style": name, "couleurs": ["#c8a060"], "anime": index >= 2}
    return {"site": "profil", "couleur": "#f2c230"}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    objets = []
    for slot in SLOTS:
        names = IDS[slot].split()
        if len(names) != COUNTS[slot]:
            sys.exit(f"{slot}: {len(names)} items, {COUNTS[slot]} expected")
        for i, name in enumerate(names):
            objets.append({"id": PREFIX[slot] + name, "emplacement": slot,
                           "rarete": RARITIES[min(4, i * 5 // len(names))], "jeu": look(slot, name, i)})
    if len(objets) != 100 or len({o["id"] for o in objets}) != 100:
        sys.exit("the catalogue holds 100 distinct items")
    doc = {"version": 1, "emplacements": SLOTS,
           "raretes": {r: {"couleur": c} for r, c in zip(RARITIES, ["#b0b0b0", "#3a8aff", "#a04aff", "#ffb01a",
                                                                      "#ff3a6a"])},
           "objets": objets}
    safe_write.write_text(sys.argv[1], json.dumps(doc, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
