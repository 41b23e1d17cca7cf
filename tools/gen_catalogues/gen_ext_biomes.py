#!/usr/bin/env python3
"""Writes ext-biomes.json, the catalogue of the 72 extended biomes.

The slugs, ambiences, borrowed biomes, surface blocks, climates, groups and island classes of
every record, and four whole records, are fixed; the other fields are derived here from each
record's vegetation biome and climate, so every record reads like its neighbours in kind.
Deterministic: the same script writes the same bytes.

    gen_ext_biomes.py <output file>
"""
import hashlib
import json
import sys

import safe_write

# n, slug, ambience, vegetation, floor, ground, shore, soil, temperature, moisture, group, island class
ROWS = [
    (0, "crystal-forest", "amb_crystal", "BirchGrove", "Crags", "Grass", "Calcite", "Dirt", 0.42, 0.58, 0, 0),
    (1, "quartz-barrens", "amb_crystal", "SaltFlats", "Crags", "Calcite", "Sand", "Calcite", 0.62, 0.22, 0, 0),
    (2, "giant-mushroom-grove", "amb_fairy", "Mushroom", "Mushroom", "Moss", "Mud", "Dirt", 0.55, 0.86, 0, 0),
    (3, "glowcap-hollow", "amb_fairy", "Mushroom", "Swamp", "Moss", "Mud", "Mud", 0.4, 0.92, 0, 0),
    (4, "fairy-wood", "amb_fairy", "Cherry", "Forest", "Grass", "Grass", "Dirt", 0.52, 0.7, 0, 0),
    (5, "lantern-marsh", "amb_fairy", "Swamp", "Swamp", "Grass", "Mud", "Mud", 0.62, 0.93, 0, 0),
    (6, "coral-gardens", "amb_surf", "Tropical", "Beach", "Grass", "Sand", "Sand", 0.88, 0.7, 0, 2),
    (7, "candy-hills", "amb_fairy", "Cherry", "Plains", "Grass", "Clay", "Clay", 0.7, 0.5, 0, 0),
    (8, "titan-bones", "amb_wind", "Steppe", "Steppe", "Grass", "Gravel", "Dirt", 0.5, 0.32, 0, 0),
    (9, "elder-grove", "amb_fairy", "Forest", "Forest", "Moss", "Grass", "Dirt", 0.55, 0.66, 0, 0),
    (10, "moonlit-glade", "amb_fairy", "BirchGrove", "BirchGrove", "Grass", "Grass", "Dirt", 0.33, 0.62, 0, 0),
    (11, "runestone-heath", "amb_wind", "AlpineMeadow", "Crags", "Grass", "Gravel", "Dirt", 0.36, 0.44, 0, 0),
    (12, "overgrown-ruins", "amb_forest_day", "Jungle", "Jungle", "Grass", "Mud", "Dirt", 0.84, 0.8, 0, 0),
    (13, "dragon-scorch", "amb_lava", "Volcanic", "Volcanic", "Blackstone", "Basalt", "Ash", 0.8, 0.2, 0, 0),
    (14, "frost-crystal-fields", "amb_crystal", "Tundra", "Tundra", "Snow", "PackedIce", "Snow", 0.06, 0.5, 0, 0),
    (15, "amber-woods", "amb_fairy", "Autumn", "Autumn", "Grass", "Grass", "Dirt", 0.5, 0.48, 0, 0),
    (16, "lantern-bamboo", "amb_fairy", "Jungle", "Cherry", "Grass", "Mud", "Dirt", 0.68, 0.78, 0, 0),
    (17, "mirror-lakes", "amb_fairy", "Valley", "BirchGrove", "Grass", "Calcite", "Dirt", 0.45, 0.75, 0, 0),
    (18, "glass-desert", "amb_crystal", "DuneSea", "Desert", "Sand", "Sand", "Sand", 0.93, 0.08, 0, 0),
    (19, "sorcerer-spires", "amb_crystal", "Crags", "Crags", "Grass", "Gravel", "Dirt", 0.4, 0.55, 0, 0),
    (20, "blood-swamp", "amb_bog", "Swamp", "Swamp", "FungusStem", "Mud", "Mud", 0.66, 0.9, 1, 0),
    (21, "ashen-forest", "amb_eerie", "Volcanic", "Volcanic", "Ash", "Gravel", "Ash", 0.45, 0.35, 1, 0),
    (22, "bone-fields", "amb_eerie", "DuneSea", "SaltFlats", "Bone", "Gravel", "Calcite", 0.6, 0.18, 1, 0),
    (23, "cursed-moor", "amb_eerie", "Swamp", "Tundra", "Grass", "Mud", "Mud", 0.34, 0.72, 1, 0),
    (24, "spider-silk-woods", "amb_eerie", "Taiga", "Taiga", "Moss", "Mud", "Dirt", 0.5, 0.62, 1, 0),
    (25, "graveyard-hills", "amb_eerie", "Plains", "Autumn", "Grass", "Gravel", "Dirt", 0.45, 0.5, 1, 0),
    (26, "drowned-forest", "amb_bog", "Mangrove", "Swamp", "Moss", "Mud", "Mud", 0.55, 0.95, 1, 0),
    (27, "withered-thicket", "amb_eerie", "Savanna", "Badlands", "Grass", "Gravel", "Dirt", 0.62, 0.3, 1, 0),
    (28, "carrion-plains", "amb_wind", "Savanna", "Steppe", "Grass", "Gravel", "Dirt", 0.7, 0.25, 1, 0),
    (29, "black-pine-wilds", "amb_eerie", "Taiga", "Taiga", "Moss", "Gravel", "Dirt", 0.22, 0.62, 1, 0),
    (30, "plague-bog", "amb_bog", "Swamp", "Mushroom", "Moss", "Mud", "Mud", 0.58, 0.88, 1, 0),
    (31, "flesh-fungus-fields", "amb_bog", "Mushroom", "Mushroom", "FungusCap", "Mud", "FungusStem", 0.64, 0.7, 1, 0),
    (32, "weeping-willow-fen", "amb_eerie", "Swamp", "Swamp", "Grass", "Mud", "Mud", 0.56, 0.82, 1, 0),
    (33, "howling-barrens", "amb_wind", "Tundra", "Crags", "Gravel", "Gravel", "Gravel", 0.25, 0.3, 1, 0),
    (34, "shadow-forest", "amb_eerie", "Forest", "Taiga", "Moss", "Mud", "Dirt", 0.5, 0.75, 1, 0),
    (35, "petrified-forest", "amb_eerie", "Badlands", "Badlands", "CoarseDirt", "Gravel", "Dirt", 0.72, 0.3, 1, 0),
    (36, "rotting-mangroves", "amb_bog", "Mangrove", "Mangrove", "Mud", "Mud", "Mud", 0.84, 0.95, 1, 0),
    (37, "crimson-woods", "amb_eerie", "Autumn", "Autumn", "Grass", "Mud", "Dirt", 0.5, 0.55, 1, 0),
    (38, "frozen-dead-woods", "amb_eerie", "Tundra", "Tundra", "Snow", "PackedIce", "Snow", 0.08, 0.55, 1, 0),
    (39, "witch-hollow", "amb_bog", "Swamp", "Mushroom", "Moss", "Mud", "Mud", 0.48, 0.8, 1, 0),
    (40, "frostbound-taiga", "amb_wind", "Taiga", "Tundra", "Moss", "Gravel", "Dirt", 0.12, 0.66, 2, 0),
    (41, "ice-tundra", "amb_wind", "Tundra", "Tundra", "Snow", "PackedIce", "Snow", 0.03, 0.35, 2, 0),
    (42, "glacier-tongue", "amb_wind", "Peaks", "Peaks", "PackedIce", "PackedIce", "PackedIce", 0.01, 0.6, 2, 0),
    (43, "ice-spike-fields", "amb_wind", "Tundra", "Tundra", "Snow", "PackedIce", "Snow", 0.04, 0.45, 2, 0),
    (44, "larch-taiga", "amb_wind", "Taiga", "Taiga", "Grass", "Gravel", "Dirt", 0.25, 0.5, 2, 0),
    (45, "lava-fields", "amb_lava", "Volcanic", "Volcanic", "Basalt", "Blackstone", "Basalt", 0.78, 0.4, 2, 2),
    (46, "basalt-coast", "amb_surf", "Plains", "Crags", "Grass", "Basalt", "Dirt", 0.4, 0.6, 2, 0),
    (47, "black-sand-isle", "amb_surf", "Tropical", "Volcanic", "Grass", "Blackstone", "Dirt", 0.72, 0.62, 2, 2),
    (48, "pink-salt-lakes", "amb_wind", "SaltFlats", "SaltFlats", "Salt", "CoralStone", "Salt", 0.7, 0.12, 2, 1),
    (49, "karst-towers", "amb_forest_day", "Jungle", "Crags", "Grass", "Mud", "Dirt", 0.72, 0.78, 2, 0),
    (50, "bamboo-forest", "amb_cicadas", "Jungle", "Jungle", "Grass", "Mud", "Dirt", 0.74, 0.82, 2, 0),
    (51, "sakura-terraces", "amb_forest_day", "Cherry", "Cherry", "Grass", "Mud", "Dirt", 0.56, 0.68, 2, 0),
    (52, "redwood-forest", "amb_forest_day", "Forest", "Taiga", "Moss", "Mud", "Dirt", 0.5, 0.8, 2, 0),
    (53, "cypress-bayou", "amb_bog", "Swamp", "Mangrove", "Grass", "Mud", "Mud", 0.76, 0.9, 2, 0),
    (54, "highland-heath", "amb_wind", "AlpineMeadow", "Plains", "Grass", "Gravel", "Dirt", 0.4, 0.5, 2, 0),
    (55, "canyonlands", "amb_wind", "Badlands", "Badlands", "RedSand", "RedSand", "RedSand", 0.85, 0.22, 2, 1),
    (56, "red-rock-hoodoos", "amb_wind", "Badlands", "Desert", "RedSand", "RedSand", "RedSand", 0.82, 0.3, 2, 0),
    (57, "maple-blaze", "amb_forest_day", "Autumn", "Autumn", "Grass", "Grass", "Dirt", 0.42, 0.55, 2, 0),
    (58, "lavender-fields", "amb_cicadas", "AlpineMeadow", "Plains", "Grass", "Grass", "Dirt", 0.65, 0.36, 2, 0),
    (59, "termite-savanna", "amb_cicadas", "Savanna", "Savanna", "Grass", "RedSand", "Dirt", 0.82, 0.38, 2, 0),
    (60, "thornveld", "amb_cicadas", "Savanna", "Desert", "CoarseDirt", "RedSand", "Dirt", 0.9, 0.26, 2, 0),
    (61, "coral-atoll", "amb_surf", "Tropical", "Beach", "Sand", "Sand", "Sand", 0.95, 0.62, 2, 2),
    (62, "chalk-downs", "amb_wind", "Plains", "Plains", "Grass", "Gravel", "Calcite", 0.5, 0.45, 2, 0),
    (63, "olive-groves", "amb_cicadas", "Savanna", "Plains", "CoarseDirt", "Gravel", "Dirt", 0.72, 0.3, 2, 0),
    (64, "cactus-desert", "amb_wind", "Desert", "Desert", "Sand", "Sand", "Sand", 0.9, 0.15, 2, 0),
    (65, "painted-hills", "amb_wind", "Badlands", "Badlands", "YellowTerracotta", "RedSand", "Terracotta", 0.86, 0.32, 2, 1),
    (66, "rainforest-falls", "amb_waterfall", "Jungle", "Jungle", "Grass", "Mud", "Dirt", 0.95, 0.92, 2, 0),
    (67, "tea-terraces", "amb_meadow", "Plains", "Valley", "Grass", "Mud", "Clay", 0.64, 0.74, 2, 0),
    (68, "flower-meadow", "amb_meadow", "AlpineMeadow", "Plains", "Grass", "Grass", "Dirt", 0.56, 0.5, 2, 0),
    (69, "boulder-fields", "amb_wind", "BirchGrove", "Crags", "Grass", "Gravel", "Dirt", 0.3, 0.5, 2, 0),
    (70, "peat-bog", "amb_bog", "Swamp", "Tundra", "Moss", "Mud", "Mud", 0.3, 0.85, 2, 0),
    (71, "pine-barrens", "amb_cicadas", "Steppe", "Taiga", "Grass", "Sand", "Sand", 0.6, 0.3, 2, 0),
]

FLAG_B = {5, 17, 20, 23, 26, 30, 32, 36, 39, 53, 70}

# Strata, relief styles and species of the plain biomes the records borrow from.
DEFAULT_STRATA = [("Stone", 14), ("Andesite", 3), ("Tuff", 2), ("Dripstone", 1), ("Granite", 1)]
COLD_STRATA = [("Stone", 10), ("Andesite", 4), ("Granite", 3), ("Calcite", 2), ("Deepslate", 1)]
DRY_STRATA = [("Sandstone", 6), ("Stone", 3), ("Calcite", 1), ("RedSandstone", 1)]
STRATA = {
    "Taiga": COLD_STRATA, "Peaks": COLD_STRATA, "Tundra": COLD_STRATA, "AlpineMeadow": COLD_STRATA,
    "Desert": DRY_STRATA, "Savanna": DRY_STRATA, "Steppe": DRY_STRATA, "SaltFlats": DRY_STRATA,
    "DuneSea": DRY_STRATA,
    "Badlands": [("Terracotta", 3), ("OrangeTerracotta", 3), ("PaleTerracotta", 2), ("YellowTerracotta", 1),
                 ("RedSandstone", 2), ("Calcite", 1)],
    "Crags": [("Stone", 6), ("Andesite", 3), ("Calcite", 2), ("Tuff", 2), ("Granite", 2), ("Dripstone", 1),
              ("Limestone", 1)],
    "Volcanic": [("Basalt", 8), ("Tuff", 4), ("Deepslate", 3), ("Andesite", 2), ("DarkStone", 1)],
}
STYLES = {
    "Plains": [("hills", 3), ("valley", 2), ("plateau", 1), ("ridgevalley", 2), ("downs", 2)],
    "Forest": [("hills", 3), ("valley", 2), ("karst", 1), ("ridgevalley", 2), ("falls", 1), ("drumlins", 1)],
    "Taiga": [("glacial", 2), ("hills", 2), ("fjord", 1), ("alpine", 1), ("cirque", 1), ("lakebasin", 2)],
    "Autumn": [("hills", 3), ("valley", 2), ("karst", 1), ("falls", 1), ("downs", 1)],
    "Swamp": [("valley", 2), ("archipelago", 2), ("swamp", 4), ("delta", 3)],
    "Desert": [("dunes", 3), ("plateau", 1), ("dunesea", 2), ("gullies", 1)],
    "Badlands": [("badlands", 4), ("plateau", 1), ("mesaisles", 2), ("canyonlands", 3), ("gullies", 3)],
    "Crags": [("alpine", 4), ("karst", 2), ("plateau", 1), ("canyonlands", 2), ("cirque", 1), ("falls", 1)],
    "Tundra": [("glacial", 3), ("fjord", 2), ("hills", 1), ("cirque", 1), ("lakebasin", 2), ("drumlins", 2)],
    "Peaks": [("alpine", 3), ("glacial", 2), ("cirque", 2)],
    "Valley": [("valley", 3), ("lakebasin", 2), ("falls", 1)],
    "Savanna": [("hills", 2), ("plateau", 2), ("tepui", 1), ("steppe", 2), ("gullies", 1)],
    "Jungle": [("karst", 2), ("valley", 2), ("ricehills", 3), ("tropicvolcano", 2), ("tepui", 2), ("falls", 2)],
    "Tropical": [("archipelago", 3), ("atoll", 5), ("islets", 3), ("tropicvolcano", 3), ("seastacks", 1)],
    "Mangrove": [("archipelago", 3), ("swamp", 3), ("delta", 3), ("islets", 2)],
    "Volcanic": [("volcanic", 5), ("tropicvolcano", 4), ("lavaplateau", 3)],
    "Mushroom": [("hills", 2), ("karst", 2), ("valley", 1)],
    "Cherry": [("hills", 2), ("karst", 2), ("valley", 1), ("ricehills", 3)],
    "BirchGrove": [("hills", 3), ("valley", 2), ("ridgevalley", 1), ("drumlins", 2), ("downs", 1)],
    "AlpineMeadow": [("alpine", 2), ("cirque", 2), ("hills", 1), ("falls", 1), ("lakebasin", 1)],
    "Steppe": [("hills", 2), ("plateau", 2), ("steppe", 4), ("downs", 2)],
    "SaltFlats": [("dunes", 1), ("saltflat", 6)],
    "DuneSea": [("dunes", 2), ("dunesea", 5)],
}
SPECIES = {
    "Plains": [("tree-oak-old", 4, "tree-oak-old"), ("tree-oak-young", 3, "tree-oak-young")],
    "Forest": [("tree-oak-old", 5, "tree-oak-old"), ("tree-beech", 4, "tree-oak-young"), ("tree-maple", 2, "tree-oak-young")],
    "Taiga": [("tree-spruce", 6, "tree-spruce"), ("tree-fir", 4, "tree-spruce"), ("tree-pine", 3, "tree-pine")],
    "Autumn": [("tree-maple", 6, "tree-oak-young"), ("tree-beech", 3, "tree-oak-old"), ("tree-birch", 2, "tree-birch")],
    "Swamp": [("tree-willow", 6, "tree-willow"), ("tree-cypress", 3, "tree-willow"), ("tree-dead-tree", 1, "tree-dead-tree")],
    "Desert": [("tree-palm", 2, "tree-dead-tree"), ("tree-dead-tree", 1, "tree-dead-tree")],
    "Badlands": [("tree-dead-tree", 3, "tree-dead-tree"), ("tree-juniper", 2, "tree-pine")],
    "Crags": [("tree-pine", 4, "tree-pine"), ("tree-krummholz", 2, "tree-spruce-young")],
    "Tundra": [("tree-spruce-snow", 3, "tree-spruce"), ("tree-krummholz", 2, "tree-spruce-young")],
    "Peaks": [("tree-krummholz", 3, "tree-spruce-snow-young"), ("tree-fir-snow", 1, "tree-fir")],
    "Valley": [("tree-willow", 4, "tree-willow"), ("tree-birch", 3, "tree-birch"), ("tree-oak-young", 2, "tree-oak-young")],
    "Savanna": [("tree-acacia", 10, "tree-oak-young"), ("tree-baobab", 3, "tree-oak-old"), ("tree-dead-tree", 2, "tree-dead-tree")],
    "Jungle": [("tree-jungle", 9, "tree-oak-old"), ("tree-kapok", 2, "tree-jungle"), ("tree-palm", 2, "tree-willow")],
    "Tropical": [("tree-palm", 9, "tree-birch"), ("tree-palm-coconut", 5, "tree-palm")],
    "Mangrove": [("tree-mangrove", 12, "tree-willow"), ("tree-dead-tree", 1, "tree-dead-tree")],
    "Volcanic": [("tree-dead-tree", 5, "tree-dead-tree"), ("tree-pine", 3, "tree-pine")],
    "Mushroom": [("tree-giant-mushroom", 6, "tree-dead-tree"), ("tree-dead-tree", 2, "tree-dead-tree")],
    "Cherry": [("tree-cherry", 12, "tree-maple"), ("tree-cherry-young", 4, "tree-cherry"), ("tree-birch", 2, "tree-birch")],
    "BirchGrove": [("tree-birch", 10, "tree-birch"), ("tree-birch-pair", 6, "tree-birch-pair"), ("tree-aspen", 3, "tree-birch")],
    "AlpineMeadow": [("tree-spruce-young", 6, "tree-spruce-young"), ("tree-larch", 4, "tree-pine"), ("tree-pine", 3, "tree-pine")],
    "Steppe": [("tree-dead-tree", 3, "tree-dead-tree"), ("tree-pine", 2, "tree-pine"), ("tree-oak-young", 2, "tree-oak-young")],
    "SaltFlats": [("tree-dead-tree", 1, "tree-dead-tree")],
    "DuneSea": [("tree-dead-tree", 1, "tree-dead-tree")],
}
# Weights w2..w10 of the constant regional profiles, for the records that borrow a plain biome.
PROFILE = {
    "Tundra": [0.35, 0.85, 1, 0, 0, 0, 0, 0.1, 0], "Taiga": [0.35, 1.15, 1.15, 0, 0, 0, 0, 0.86, 0],
    "Crags": [0.92, 1.3, 1.5, 0, 1, 0, 0, 0.22, 0], "Steppe": [0.3, 0.45, 0.6, 0, 0, 0, 0, 0.04, 0],
    "BirchGrove": [0.25, 0.8, 0.9, 0, 0, 0, 0, 0.78, 0], "Autumn": [0.25, 1.05, 1, 0, 0, 0, 0, 0.74, 0],
    "Cherry": [0.3, 0.9, 1, 0, 0, 0, 0, 0.58, 0], "Forest": [0.25, 1, 1, 0, 0, 0, 0, 0.8, 0],
    "Plains": [0.15, 0.5, 0.75, 0, 0, 0, 0, 0.1, 0], "Mushroom": [0.2, 0.6, 0.7, 0, 0, 0, 0, 0.15, 0],
    "Swamp": [0.1, 0.15, 0.35, 0, 0, 1, 0, 0.42, 0], "SaltFlats": [0.1, 0.05, 0.2, 0, 0, 0, 0, 0, 1],
    "Savanna": [0.2, 0.45, 0.7, 0, 0, 0, 0, 0.16, 0], "Volcanic": [0.7, 1.2, 1.4, 0, 0.3, 0, 0, 0.04, 0],
    "Desert": [0.15, 0.35, 0.6, 0, 0, 0, 1, 0, 0], "DuneSea": [0.1, 0.2, 0.4, 0, 0, 0, 2, 0, 0],
    "Badlands": [0.4, 0.55, 0.9, 1, 0, 0, 0, 0.04, 0], "Jungle": [0.35, 1, 1, 0, 0, 0, 0, 0.97, 0],
    "Tropical": [0.1, 0.4, 0.5, 0, 0, 0, 0.15, 0.35, 0], "Mangrove": [0.05, 0.1, 0.3, 0, 0, 1, 0, 0.6, 0],
    "Valley": [0.2, 0.7, 0.8, 0, 0, 0.3, 0, 0.5, 0], "Peaks": [1.0, 1.4, 1.6, 0, 0.5, 0, 0, 0.05, 0],
    "AlpineMeadow": [0.6, 1.0, 1.2, 0, 0.2, 0, 0, 0.3, 0],
}
TREE_COVER = {"Forest": 0.75, "Taiga": 0.7, "Jungle": 0.85, "BirchGrove": 0.6, "Autumn": 0.65, "Cherry": 0.5,
              "Swamp": 0.45, "Mangrove": 0.55, "Valley": 0.4, "Plains": 0.2, "AlpineMeadow": 0.25,
              "Savanna": 0.15, "Steppe": 0.05, "Tundra": 0.05, "Mushroom": 0.3, "Volcanic": 0.05,
              "Tropical": 0.35, "Crags": 0.15, "Badlands": 0.05, "Desert": 0.02, "DuneSea": 0.0,
              "SaltFlats": 0.0, "Peaks": 0.02}
# Ground-prop palettes by family: (kind, weight).
PALETTES = {
    "wood": [(41, 3), (43, 3), (55, 4), (57, 3), (59, 2), (62, 2), (64, 1), (67, 2)],
    "cold": [(28, 3), (84, 3), (85, 2), (86, 2), (87, 3), (88, 4)],
    "dry": [(75, 2), (76, 3), (77, 3), (78, 2), (79, 4), (80, 1), (81, 3), (82, 2), (83, 2)],
    "wet": [(25, 4), (54, 3), (71, 4), (72, 2), (73, 3), (74, 3)],
    "open": [(1, 3), (11, 4), (49, 3), (68, 2), (69, 3), (70, 2), (93, 1)],
    "rock": [(2, 3), (3, 2), (16, 2), (29, 2), (33, 2), (39, 3), (40, 2)],
    "coast": [(0, 4), (26, 3), (27, 3), (89, 3), (90, 3), (91, 4)],
}
FAMILY = {"Forest": "wood", "Taiga": "wood", "Autumn": "wood", "BirchGrove": "wood", "Cherry": "wood",
          "Jungle": "wood", "Mushroom": "wood", "Tundra": "cold", "Peaks": "cold", "Desert": "dry",
          "DuneSea": "dry", "SaltFlats": "dry", "Badlands": "dry", "Savanna": "dry", "Steppe": "open",
          "Plains": "open", "AlpineMeadow": "open", "Valley": "open", "Swamp": "wet", "Mangrove": "wet",
          "Crags": "rock", "Volcanic": "rock", "Tropical": "coast"}
MOTES = {"amb_crystal": 2, "amb_fairy": 1, "amb_bog": 3, "amb_eerie": 4, "amb_lava": 5}
MOTE_COLOURS = {0: [0, 0, 0], 1: [1.6, 1.4, 0.6], 2: [0.4, 2.2, 2.4], 3: [0.7, 1.2, 0.5], 4: [0.6, 0.6, 0.8],
                5: [0, 0, 0], 6: [0.85, 0.84, 0.78]}
DECORATION = {"wood": 2, "cold": 6, "dry": 8, "wet": 2, "open": 1, "rock": 4, "coast": 5}
SURFACE_CLASS = {"wood": 4, "cold": 6, "dry": 5, "wet": 3, "open": 3, "rock": 5, "coast": 3}
AUX_CLASS = {"wood": 1, "cold": 3, "dry": 5, "wet": 4, "open": 0, "rock": 6, "coast": 2}
# A second surface for high rolls, and one for low rolls, by ground block.
UPPER = {"Grass": "Moss", "Moss": "Grass", "Sand": "RedSand", "Snow": "PackedIce", "Calcite": "Marble",
         "Mud": "Clay", "RedSand": "Terracotta", "CoarseDirt": "Gravel", "Gravel": "Stone", "Basalt": "Blackstone",
         "Blackstone": "Basalt", "Ash": "Gravel", "PackedIce": "Snow", "Salt": "Calcite", "Bone": "Calcite",
         "FungusStem": "Mud", "FungusCap": "Moss", "YellowTerracotta": "OrangeTerracotta"}
LOWER = {"Grass": "CoarseDirt", "Moss": "Podzol", "Sand": "Gravel", "Snow": "Gravel", "Mud": "Moss"}

FULL = {
    0: dict(mote_kind=2, mote_color=[0.4, 2.2, 2.4], atmosphere=[0.1, 0, 0.55, 0.5], flora_scale=0.8,
            upper_surfaces=[[0.86, "Calcite"], [0.8, "Moss"]], lower_surfaces=[[0.05, "GlowCrystal"]],
            strata=[["Calcite", 5], ["Marble", 3], ["Stone", 3], ["PackedIce", 1]],
            relief_styles=[["karst", 3], ["hills", 2], ["cirque", 1]],
            tree_species=[["tree-birch", 6, "tree-birch"], ["tree-birch-pair", 3, "tree-birch"],
                          ["tree-aspen", 2, "tree-birch"]],
            profile_weight2=0.35, profile_weights=[1, 1.1, 0, 0, 0, 0, 0.55, 0], tree_cover=0.0,
            island_flag_a=0, aux_class=0, surface_class=4, decoration_class=10,
            ground_prop_base=1.6, palette_rows=7),
    45: dict(mote_kind=5, mote_color=[0, 0, 0], atmosphere=[0.15, 0.3, 0.5, 0.7], flora_scale=0.6,
             upper_surfaces=[[0.82, "Magma"], [0.7, "Blackstone"]], lower_surfaces=[[0.2, "Tuff"], [0.28, "Grass"]],
             strata=[["Basalt", 8], ["Tuff", 4], ["Deepslate", 3], ["Blackstone", 2], ["Magma", 1]],
             relief_styles=[["lavaplateau", 4], ["volcanic", 3], ["tropicvolcano", 2]],
             tree_species=[["tree-dead-tree", 2, "tree-dead-tree"]],
             profile_weight2=0.55, profile_weights=[0.8, 1.1, 0, 0.2, 0, 0, 0.02, 0],
             island_flag_a=1, aux_class=6, surface_class=5, decoration_class=4,
             ground_prop_base=1.6, palette_rows=5),
    48: dict(mote_kind=6, mote_color=[0.85, 0.84, 0.78], flora_scale=0.6,
             upper_surfaces=[[0.75, "CoralStone"], [0.68, "Calcite"]], lower_surfaces=[[0.08, "Mud"]],
             strata=[["Salt", 3], ["CoralStone", 3], ["Calcite", 2], ["Granite", 2]],
             relief_styles=[["saltflat", 5], ["lakebasin", 2]], tree_species=[["tree-dead-tree", 1, "tree-dead-tree"]],
             profile_weight2=0.1, profile_weights=[0.05, 0.2, 0, 0, 0.3, 0, 0, 1],
             aux_class=2, surface_class=3, decoration_class=12, ground_prop_base=0.7, palette_rows=5),
    70: dict(mote_kind=0, mote_color=[0, 0, 0], flora_scale=0.8, upper_surfaces=[[0.72, "Grass"], [0.65, "Podzol"]],
             lower_surfaces=[[0.18, "Mud"]], strata=[["Stone", 14], ["Andesite", 3], ["Tuff", 2], ["Granite", 1]],
             relief_styles=[["lakebasin", 3], ["swamp", 3], ["drumlins", 1]],
             tree_species=[["tree-birch", 3, "tree-birch"], ["tree-dead-tree", 2, "tree-dead-tree"],
                           ["tree-pine", 1, "tree-pine"]],
             profile_weight2=0.1, profile_weights=[0.2, 0.4, 0, 0, 0.9, 0, 0.08, 0],
             island_flag_a=0, aux_class=4, surface_class=3, decoration_class=2,
             ground_prop_base=2.2, palette_rows=7),
}

# Relief (profile weight 2) and the eight shape weights (profile weights 3 to 10) of the records
# whose terrain character is fixed rather than borrowed from their vegetation biome.
TERRAIN = {
    1: (0.1, [0.05, 0.2, 0, 0, 0, 0, 0, 0]),
    3: (0.2, [0.6, 0.7, 0, 0, 0.3, 0, 0.15, 0]),
    5: (0.08, [0.15, 0.35, 0, 0, 1, 0, 0.35, 0]),
    6: (0.15, [0.5, 0.6, 0, 0, 0, 0.1, 0.25, 0]),
    13: (0.7, [1.2, 1.4, 0, 0.4, 0, 0, 0.04, 0]),
    17: (0.2, [0.7, 0.8, 0, 0, 0.5, 0, 0.5, 0]),
    18: (0.15, [0.3, 0.5, 0, 0, 0, 1.4, 0, 0]),
    19: (0.75, [1.2, 1.4, 0, 0.6, 0, 0, 0.3, 0]),
    22: (0.1, [0.2, 0.4, 0, 0, 0, 0.15, 0, 0]),
    23: (0.1, [0.15, 0.35, 0, 0, 0.3, 0, 0.42, 0]),
    32: (0.1, [0.15, 0.35, 0, 0, 0.8, 0, 0.42, 0]),
    33: (0.35, [0.85, 1, 0, 0.4, 0, 0, 0.1, 0]),
    34: (0.25, [1, 1, 0, 0, 0, 0, 0.97, 0]),
    35: (0.4, [0.55, 0.9, 0.3, 0, 0, 0, 0.04, 0]),
    39: (0.1, [0.15, 0.35, 0, 0, 0.3, 0, 0.42, 0]),
    41: (0.35, [0.85, 1, 0, 0, 0.3, 0, 0.1, 0]),
    42: (0.65, [1.2, 1.4, 0, 0.3, 0, 0, 0, 0]),
    49: (0.75, [1, 1, 0, 0.5, 0, 0, 0.97, 0]),
    53: (0.05, [0.15, 0.35, 0, 0, 1, 0, 0.42, 0]),
    55: (0.6, [0.6, 1, 0.8, 0.4, 0, 0, 0.03, 0]),
    56: (0.4, [0.55, 0.9, 0.5, 0, 0, 0, 0.04, 0]),
    61: (0.05, [0.4, 0.5, 0, 0, 0, 0.15, 0.35, 0]),
    64: (0.15, [0.35, 0.6, 0.2, 0, 0, 0.3, 0, 0]),
    65: (0.4, [0.55, 0.9, 0.4, 0, 0, 0, 0.04, 0]),
    66: (0.55, [1.1, 1.2, 0, 0.3, 0, 0, 0.95, 0]),
    71: (0.15, [0.5, 0.7, 0, 0, 0, 0.3, 0.55, 0]),
}

# The crag and spire weight (shape weight 3) where it is not the vegetation biome's: the flower
# meadows borrow the alpine meadow's terrain but are not rocky; the boulder fields are.
CRAG = {58: 0, 68: 0, 69: 0.2}


def unit(slug, salt):
    """A stable fraction in [0, 1) from a record's slug."""
    d = hashlib.sha256(f"{slug}/{salt}".encode()).digest()
    return int.from_bytes(d[:3], "little") / 16777216.0


def r2(v):
    return round(v, 2)


def record(row):
    n, slug, amb, veg, floor, ground, shore, soil, temp, moist, group, island_class = row
    fam = FAMILY.get(veg, "open")
    kind = MOTES.get(amb, 6 if amb == "amb_wind" and moist < 0.3 else 0)
    rec = {
        "mote_kind": kind,
        "mote_color": MOTE_COLOURS[kind],
        "ambience": amb,
        "atmosphere": [r2(unit(slug, i) * 0.6) for i in range(4)],
        "vegetation_biome": veg,
        "floor_biome": floor,
        "flora_scale": r2(0.6 + 0.4 * unit(slug, "flora")),
        "upper_surfaces": [[0.86, UPPER.get(ground, "Gravel")]],
        "lower_surfaces": [[0.06, LOWER.get(ground, shore)]],
        "special_block": None,
        "ground_block": ground,
        "shore_block": shore,
        "soil_block": soil,
        "slug": slug,
        "strata": [list(x) for x in STRATA.get(veg, DEFAULT_STRATA)],
        "relief_styles": [list(x) for x in STYLES[veg]],
        "tree_species": [list(x) for x in SPECIES[veg]],
        "wildlife": amb[4:],
        "ground_prop_base": r2(1.0 + 1.6 * moist),
        "ground_props": [list(x) for x in PALETTES[fam]],
        "profile_weights": PROFILE[veg][1:],
        "temperature": temp,
        "moisture": moist,
        "profile_weight2": PROFILE[veg][0],
        "tree_cover": TREE_COVER[veg],
        "island_flag_a": 0,
        "island_flag_b": 1 if n in FLAG_B else 0,
        "group": group,
        "island_class": island_class,
        "aux_class": AUX_CLASS[fam],
        "surface_class": SURFACE_CLASS[fam],
        "decoration_class": DECORATION[fam],
    }
    full = dict(FULL.get(n, {}))
    rows = full.pop("palette_rows", None)
    rec.update(full)
    if n in TERRAIN:
        rec["profile_weight2"], rec["profile_weights"] = TERRAIN[n][0], list(TERRAIN[n][1])
    if n in CRAG:
        rec["profile_weights"] = list(rec["profile_weights"])
        rec["profile_weights"][3] = CRAG[n]
    if rows is not None:
        rec["ground_props"] = (rec["ground_props"] + [list(x) for x in PALETTES["rock"]])[:rows]
    return rec


def check(records):
    assert len(records) == 72, "72 extended biomes"
    assert len({r["slug"] for r in records}) == 72, "distinct slugs"
    for n, r in enumerate(records):
        assert r["group"] == (0 if n < 20 else 1 if n < 40 else 2), f"group of record {n}"
        assert r["island_flag_b"] == (1 if n in FLAG_B else 0), f"island_flag_b of record {n}"
        assert r["strata"] and sum(w for _, w in r["strata"]) > 0, f"strata of record {n}"
        assert 3 <= r["surface_class"] <= 6 and 0 <= r["mote_kind"] <= 6 and r["aux_class"] <= 6
        assert 0 <= r["temperature"] <= 1 and 0 <= r["moisture"] <= 1 and 0 <= r["tree_cover"] <= 1
    assert [len(records[n]["ground_props"]) for n in (0, 45, 48, 70)] == [7, 5, 5, 7]


def main():
    records = [record(row) for row in ROWS]
    check(records)
    text = "[\n" + ",\n".join("  " + json.dumps(r, separators=(", ", ": ")) for r in records) + "\n]\n"
    safe_write.write_text(sys.argv[1], text)


if __name__ == "__main__":
    main()
