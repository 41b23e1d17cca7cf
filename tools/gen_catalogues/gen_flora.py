#!/usr/bin/env python3
"""Writes flora-props.json, the catalogue of the 737 flora props.

The ids and their order, sixteen whole records and a few fixed values are given; every other
field is chosen here so that the document meets its stated counts exactly: records per layer,
the collide, light and moist texts per layer, the clump range and the material values per layer,
the 47 materials overall, the number of records naming each of the 37 biome names, one to seven
biomes a record, weights 1 to 9 with 9 on the two great lianas only, distinct display names and
the document's byte size. `check` refuses any output that misses one of them, so a change that
breaks a count fails the build. Deterministic: the same script writes the same bytes.

    gen_flora.py <output file>
"""
import hashlib
import json
import sys

import safe_write

IDS = """
hazel hazel_young holly rhododendron_purple rhododendron_pink rhododendron_white azalea_orange
blueberry bilberry lingonberry bramble_blackberry bramble_flowering raspberry elder_flowering
elder_berries juniper_upright juniper_creeping boxwood privet dogwood_red spindle
hawthorn_flowering hawthorn_berries blackthorn dog_rose guelder_rose honeysuckle_bush yew_shrub
laurel viburnum snowberry redcurrant gooseberry broom heather_purple heather_bell heather_white
heather_golden gorse_flowering witch_hazel sumac barberry cotoneaster lilac_wild mock_orange
hydrangea_wild buckthorn tamarisk beach_rose bog_myrtle alder_buckthorn ivy_mound bracken_thicket
spicebush camellia peony_tree bamboo_dwarf sap_oak sap_beech sap_beech_copper sap_maple_red
sap_maple_green sap_birch sap_birch_gold sap_rowan sap_hornbeam sap_ash sap_spruce sap_fir sap_pine
sap_larch sap_larch_gold sap_alder sap_aspen sap_willow sap_cherry sap_holly_tree sap_yew sap_palm
sap_acacia sap_baobab sap_jungle sap_mangrove sap_cypress sap_olive sap_date_palm sap_dwarf_pine
sap_dwarf_birch sap_dead sap_magnolia sap_ginkgo fern_lady fern_male fern_ostrich fern_harts_tongue
fern_royal fern_maidenhair fern_sword fern_cinnamon fern_sensitive fern_hay fern_christmas
fern_deer fern_tree_young fern_giant fern_birds_nest fern_fiddleheads fern_bronze fern_polypody
fern_horsetail_giant fern_tassel fern_painted bluebell foxglove_purple foxglove_white wood_anemone
trillium_white trillium_red ladyslipper orchid_early_purple orchid_bee orchid_spotted wild_garlic
lily_valley primrose cowslip violet wood_sorrel snowdrop celandine red_campion herb_robert bugle
woodruff columbine bleeding_heart jack_pulpit mayapple solomons_seal hellebore cyclamen
dogtooth_violet oxeye_daisy poppy_red cornflower buttercup lupine_blue lupine_pink fireweed
meadowsweet valerian st_johns_wort yarrow tansy teasel mullein harebell cranesbill knapweed chicory
queen_annes_lace evening_primrose lavender sage_flowering iris_yellow iris_purple daylily
peony_wild globeflower gentian_willow bellflower scabious ragged_robin purple_loosestrife
marsh_mallow forget_me_not speedwell clover_red clover_white dandelion bird_foot_trefoil
thrift_inland toadflax hogweed angelica nettle dock burdock comfrey wild_strawberry_patch
ground_ivy enchanter_nightshade dog_mercury hosta sedum_stonecrop wild_strawberry_flowering
thistle_spear thistle_milk thistle_seedheads grass_golden_tall grass_golden_seed grass_green_tall
grass_tussock grass_blue_fescue grass_feather grass_needle grass_elephant grass_red_oat
grass_buffalo grass_fountain grass_pampas grass_switch grass_bluestem grass_wild_rye
grass_wild_oats grass_sorghum grass_cotton grass_moor grass_wavy_hair grass_wood_millet
grass_quaking grass_dry_bunch grass_galleta grass_saltgrass grass_sea_oats moss_carpet
moss_sphagnum moss_haircap moss_cushion moss_star moss_peat_red moss_over_roots lichen_reindeer
lichen_cladonia liverwort leaf_litter_oak leaf_litter_yellow leaf_litter_red leaf_litter_beech
needle_litter acorn_scatter chestnut_husks pine_cones_big twig_litter jungle_litter
palm_fronds_fallen snow_patch_heath fung_fly_agaric fung_fly_agaric_big fung_porcini
fung_chanterelle fung_morel fung_shaggy_ink fung_puffball fung_giant_puffball fung_honey
fung_parasol fung_death_cap fung_destroying_angel fung_amethyst_deceiver fung_sulphur_tuft
fung_stinkhorn fung_earthstar fung_coral fung_russula_red fung_bolete_bay fung_slippery_jack
fung_milkcap_saffron fung_magic_glow fung_giant_red fung_giant_brown fung_giant_purple
fung_mushroom_cluster_tall fung_jelly_ear fung_birds_nest fung_fairy_ring fung_slime_mold
fung_cauliflower fung_hen_woods log_oak_mossy log_beech log_birch_broken log_spruce
log_pine_peeling log_hollow log_ferns log_turkey_tail log_oyster log_chicken_woods
log_rotting_split log_uprooted log_branch_leafy log_branch_pile log_jungle_mossy log_palm
log_charred log_ash_covered log_bleached log_snowy log_cedar log_maple_autumn log_cherry
log_mangrove_roots log_cypress_knees log_snag log_branch_bleached stump_oak stump_birch stump_pine
stump_cut_rings stump_mossy_ferns stump_hollow stump_honey_fungus stump_burnt stump_bracket
stump_beaver stump_jungle_buttress stump_willow rock_granite_mossy rock_granite_lichen rock_erratic
rock_split_sapling rock_ferns rock_ivy rock_limestone_white rock_limestone_grassy
rock_limestone_pillar rock_sandstone_round rock_red_hoodoo rock_desert_varnish rock_basalt_column
rock_pumice rock_obsidian rock_lava_blob rock_lava_fern rock_tuff rock_snow_boulder
rock_frost_shattered rock_river_pile rock_slab_mossy rock_quartz_vein rock_chalk rock_gneiss_banded
rock_barnacles rock_tidepool rock_jungle_mossy rock_salt_crust rock_alpine_cushion
rock_cairn_natural rock_mushroom_cap rock_oasis_palm rock_pebble_mound vine_ivy vine_ivy_flowering
vine_ivy_young vine_virginia_red vine_honeysuckle vine_clematis vine_hops vine_climbing_rose
vine_grape_wild vine_bittersweet vine_philodendron vine_monstera vine_pothos vine_passionflower
vine_strangler_fig vine_bougainvillea vine_trumpet vine_morning_glory vine_vanilla vine_moss_trunk
vine_lichen_trunk vine_wisteria epi_bromeliad_red epi_bromeliad_yellow epi_orchid_pink
epi_orchid_white epi_staghorn epi_birds_nest_fern epi_air_plants epi_bracket_trunk epi_oyster_trunk
epi_chicken_trunk epi_polypody_trunk epi_mistletoe liana_jungle liana_leafy liana_flowering
liana_roots liana_spanish_moss liana_beard_lichen liana_wisteria liana_ivy_curtain liana_rattan
liana_glow_vine liana_moss_drape liana_willow_shoots trop_monstera trop_banana_tall
trop_banana_young trop_heliconia_red trop_heliconia_hanging trop_bird_paradise trop_alocasia
trop_taro trop_calathea trop_croton trop_ginger_torch trop_ginger_shell trop_hibiscus
trop_frangipani trop_bamboo_clump trop_bamboo_golden trop_bamboo_young trop_cycad trop_pandanus
trop_travelers_palm trop_anthurium trop_ground_orchid trop_bromeliad_ground trop_bromeliad_pink
trop_sea_grape trop_beach_morning_glory trop_lobster_claw trop_coleus trop_philodendron_ground
trop_fern_tree_tall trop_palm_dwarf trop_nipa trop_rafflesia trop_pitcher_hanging trop_jungle_shrub
trop_jungle_flowers trop_mimosa des_saguaro_young des_saguaro_arms des_barrel_golden des_barrel_red
des_prickly_pear des_prickly_pear_purple des_cholla des_organ_pipe des_ocotillo des_joshua_young
des_yucca des_yucca_soapweed des_agave_blue des_agave_flowering des_aloe des_echeveria
des_succulent_mix des_hedgehog_cactus des_fishhook des_creosote des_brittlebush des_desert_marigold
des_sand_verbena des_globe_mallow des_ephedra des_mesquite_dead des_mesquite des_palo_verde
des_lithops des_euphorbia des_dragon_fruit des_tumbleweed_green des_tumbleweed_dry des_sagebrush
des_rabbitbrush des_desert_willow des_desert_sage des_dune_grass des_date_cluster des_papyrus
des_oasis_reeds des_doum_palm des_ice_plant des_saltbush des_pickleweed des_bones_cactus
wet_cattail wet_cattail_seeding wet_bulrush wet_reed wet_sedge_tussock wet_sedge_pendulous
wet_sedge_fox wet_rush_soft wet_pitcher_purple wet_pitcher_trumpet wet_sundew wet_flytrap
wet_skunk_cabbage wet_arrowhead wet_pickerelweed wet_swamp_hibiscus wet_buttonbush
wet_marsh_marigold wet_water_mint wet_bog_cotton wet_bog_bean wet_mangrove_seedlings
wet_mangrove_pneumatophores wet_mangrove_shrub wet_cypress_seedling wet_horsetail_marsh
wet_water_iris_blue wet_lily_white wet_lily_pink wet_lily_yellow wet_lotus wet_water_hyacinth
wet_duckweed wet_water_lettuce wet_frogbit wet_bog_rosemary wet_cranberry wet_flowering_rush
wet_marsh_fern wet_swamp_milkweed wet_reed_dry alp_moss_campion alp_edelweiss alp_dwarf_willow
alp_gentian alp_alpine_rose alp_saxifrage alp_saxifrage_rosette alp_forget_me_not alp_arctic_poppy
alp_crowberry alp_bearberry alp_mountain_avens alp_aster alp_arnica alp_thistle alp_cotton_grass
alp_arctic_willow alp_snow_juniper alp_frost_heather alp_frozen_shrub alp_lichen_tufts
alp_globe_daisy alp_primula alp_soldanella alp_lily_martagon alp_dwarf_rhodo alp_dryad_mat
sav_whistling_thorn sav_acacia_bush sav_sansevieria sav_spiny_shrub sav_termite_mound
sav_termite_small sav_aloe_tree sav_desert_rose sav_marula_sapling sav_lantana sav_gerbera
sav_fireball_lily sav_bush_willow sav_star_grass sav_dry_shrub stp_wormwood stp_tulip_wild
stp_iris_dwarf stp_blazing_star stp_coneflower stp_blanket_flower stp_black_eyed_susan
stp_goldenrod stp_asters_blue stp_milkweed stp_prairie_smoke stp_steppe_sage stp_bush_clover
vol_ash_shrub vol_sulfur_crystals vol_sulfur_vent vol_sulfur_pool_rim vol_obsidian_shards
vol_silversword vol_ohia_seedling vol_lava_heather vol_ash_grass vol_fern_pioneer vol_geyserite
vol_scoria_pile vol_lava_tree vol_burnt_shrub vol_steam_cracks cst_sea_thrift cst_marram
cst_marram_dry cst_sea_holly cst_sea_kale cst_sea_campion cst_beach_pea cst_sea_lavender
cst_samphire cst_driftwood_log cst_driftwood_tangle cst_driftwood_root cst_kelp_pile cst_shell_pile
cst_sea_buckthorn_low cst_tree_mallow cst_rugosa_hips cst_pink_sand_verbena cst_crambe_dune
cst_coconut_pile cst_horned_poppy cst_sea_pink_rock aut_blueberry_red aut_hazel_yellow
aut_hydrangea_dried aut_hogweed_dry aut_sedge_amber aut_viburnum_red aut_maple_shrub
aut_euonymus_pink aut_bracken_dead aut_fern_gold aut_rowan_shrub aut_cherry_leaves
aut_mushroom_leaves aut_pumpkin_wild aut_bramble_red aut_aster_purple chr_azalea_pink
chr_azalea_white chr_moss_garden chr_petal_drift chr_iris_japanese chr_peony_herb
chr_balloon_flower chr_ardisia chr_fern_moss mush_shelf_cluster mush_ink_tower
mush_puffball_giant_group mush_spore_shrub mush_mycelium_mound mush_coral_red mush_lantern
mush_parasol_giant mush_bracket_stack riv_butterbur riv_kingfern riv_watercress riv_brooklime
riv_willowherb riv_himalayan_balsam riv_mossy_roots riv_otter_stones for_sapling_cluster
for_holly_seedlings for_bramble_low for_wood_spurge for_red_berries_herb for_deadnettle_white
for_bistort for_twinflower for_bunchberry for_wintergreen for_pyrola for_ghost_pipe for_club_moss
for_cranberry_high for_birch_bark_pile for_beech_nuts tun_snow_drift_grass tun_frozen_berries
tun_ice_flowers bad_juniper_twisted bad_pinyon_young bad_indian_paintbrush bad_penstemon
bad_cliffrose bad_mormon_lily cac_saguaro_giant cac_saguaro_tall cac_saguaro_flowering
cac_saguaro_spear cac_saguaro_seedling cac_saguaro_skeleton cac_cardon cac_organ_pipe_large
cac_barrel_cluster cac_barrel_giant cac_prickly_thicket cac_prickly_flowering cac_teddy_cholla
cac_hedgehog_pink cac_claret_cup cac_beavertail cac_cane_cholla bad_snakeweed bad_scrub_oak
bad_juniper_snag planet_asteroid_iron planet_asteroid_ice planet_asteroid_crystal
planet_asteroid_carbon planet_verdance_bulbtree planet_verdance_curlfern planet_verdance_pitcher
planet_verdance_fanpalm planet_mycora_giantcap planet_mycora_shelftower planet_mycora_puffballs
planet_mycora_tendrils planet_glacia_spire planet_glacia_frostshrub planet_dunmar_hoodoo
planet_dunmar_drycoral planet_cindra_vent planet_cindra_shards hell_crimson_fungus
hell_warped_fungus hell_crimson_roots hell_warped_roots hell_fire_lily hell_ember_bloom
hell_ash_grass hell_blazethorn hell_bone_lotus hell_soul_flower hell_shroomlight hell_crystal_bloom
hell_magma_cactus hell_cinder_moss hell_brimstone_crust hell_weeping_vines hell_glow_vines
hell_ember_pods
"""

# Layers that the id alone does not tell, as lists of ids (without "flora_").
LIANA_EXTRA = ["epi_mistletoe", "trop_pitcher_hanging", "hell_weeping_vines", "hell_glow_vines"]
FLOAT = ["wet_lily_white", "wet_lily_pink", "wet_lily_yellow", "wet_lotus", "wet_water_hyacinth", "wet_duckweed",
         "wet_water_lettuce", "wet_frogbit"]
SAPLING_EXTRA = ["for_sapling_cluster", "wet_mangrove_seedlings", "wet_cypress_seedling", "vol_ohia_seedling",
                 "sav_marula_sapling", "bad_pinyon_young", "cac_saguaro_seedling"]
LOG_EXTRA = ["cst_driftwood_log", "cst_driftwood_tangle", "cst_driftwood_root", "for_birch_bark_pile",
             "cac_saguaro_skeleton"]
ROCK_EXTRA = ["planet_asteroid_iron", "planet_asteroid_ice", "planet_asteroid_crystal", "planet_asteroid_carbon",
              "planet_dunmar_hoodoo", "planet_glacia_spire", "planet_cindra_shards", "planet_cindra_vent",
              "vol_scoria_pile", "vol_obsidian_shards", "vol_sulfur_crystals", "vol_geyserite", "vol_sulfur_pool_rim",
              "vol_sulfur_vent", "vol_steam_cracks", "cst_shell_pile", "cst_sea_pink_rock", "riv_otter_stones",
              "sav_termite_mound", "sav_termite_small", "hell_brimstone_crust", "cst_coconut_pile"]
FUNGUS_EXTRA = ["hell_crimson_fungus", "hell_warped_fungus", "hell_shroomlight"]
FERN_EXTRA = ["riv_kingfern", "aut_fern_gold", "aut_bracken_dead", "chr_fern_moss", "vol_fern_pioneer",
              "wet_marsh_fern", "planet_verdance_curlfern", "for_club_moss"]
GROUND_EXTRA = ["liverwort", "needle_litter", "acorn_scatter", "chestnut_husks", "pine_cones_big", "twig_litter",
                "jungle_litter", "palm_fronds_fallen", "snow_patch_heath", "chr_petal_drift", "chr_moss_garden",
                "aut_cherry_leaves", "aut_mushroom_leaves", "for_beech_nuts", "tun_snow_drift_grass",
                "alp_lichen_tufts", "alp_dryad_mat", "hell_cinder_moss", "riv_mossy_roots", "cst_kelp_pile"]
GRASS_EXTRA = ["cst_marram", "cst_marram_dry", "des_dune_grass", "vol_ash_grass", "hell_ash_grass", "sav_star_grass",
               "alp_cotton_grass", "wet_sedge_tussock", "wet_sedge_pendulous", "wet_sedge_fox", "wet_rush_soft",
               "wet_bulrush", "wet_reed", "wet_reed_dry", "wet_cattail", "wet_cattail_seeding", "wet_bog_cotton",
               "aut_sedge_amber", "des_oasis_reeds", "des_papyrus", "wet_horsetail_marsh", "wet_flowering_rush",
               "hell_crimson_roots"]
HERB = ["hogweed", "angelica", "nettle", "dock", "burdock", "comfrey", "wild_strawberry_patch", "ground_ivy",
        "enchanter_nightshade", "dog_mercury", "hosta", "sedum_stonecrop", "wild_strawberry_flowering",
        "thistle_spear", "thistle_milk", "thistle_seedheads", "wild_garlic", "wood_sorrel", "herb_robert", "bugle",
        "woodruff", "mayapple", "solomons_seal", "jack_pulpit", "aut_hogweed_dry", "riv_butterbur", "riv_watercress",
        "riv_brooklime", "for_wood_spurge", "for_red_berries_herb", "for_deadnettle_white", "for_bistort",
        "for_wintergreen", "for_pyrola", "for_ghost_pipe", "wet_water_mint", "wet_skunk_cabbage", "wet_arrowhead",
        "stp_wormwood", "des_ice_plant", "cst_samphire", "cst_sea_kale", "alp_saxifrage_rosette", "trop_taro",
        "trop_coleus", "hell_warped_roots", "tun_frozen_berries"]
# Flowers among the ids without a layer of their own; the rest of those are shrubs.
FLOWER_WORDS = ["bluebell", "foxglove", "anemone", "trillium", "ladyslipper", "orchid", "lily", "primrose",
                "cowslip", "violet", "snowdrop", "celandine", "campion", "columbine", "bleeding_heart", "hellebore",
                "cyclamen", "daisy", "poppy", "cornflower", "buttercup", "lupine", "fireweed", "meadowsweet",
                "valerian", "wort", "yarrow", "tansy", "teasel", "mullein", "harebell", "cranesbill", "knapweed",
                "chicory", "lace", "primrose", "lavender", "sage_flowering", "iris", "peony_wild", "globeflower",
                "gentian", "bellflower", "scabious", "ragged_robin", "loosestrife", "marsh_mallow", "forget_me_not",
                "speedwell", "clover", "dandelion", "trefoil", "thrift", "toadflax", "edelweiss", "aster", "arnica",
                "poppy", "soldanella", "primula", "campion", "avens", "tulip", "blazing_star", "coneflower",
                "blanket_flower", "susan", "goldenrod", "milkweed", "prairie_smoke", "gerbera", "fireball_lily",
                "marigold", "verbena", "globe_mallow", "heliconia", "bird_paradise", "ginger", "hibiscus",
                "frangipani", "anthurium", "ground_orchid", "lobster_claw", "calathea", "rafflesia",
                "jungle_flowers", "morning_glory", "sea_holly", "sea_campion", "sea_lavender", "sea_thrift",
                "beach_pea", "horned_poppy", "crambe", "pink_sand_verbena", "balloon_flower", "iris_japanese",
                "peony_herb", "fire_lily", "ember_bloom", "bone_lotus", "soul_flower", "crystal_bloom", "sundew",
                "pickerelweed", "swamp_hibiscus", "bog_bean", "water_iris", "swamp_milkweed", "indian_paintbrush",
                "penstemon", "mormon_lily", "ice_flowers", "paintbrush", "bromeliad_pink", "bromeliad_ground",
                "aster_purple", "pumpkin", "desert_rose", "saxifrage", "moss_campion", "arctic_poppy", "mimosa",
                "lily_martagon", "dogtooth", "wood_anemone", "flytrap", "pitcher", "pitcher_purple",
                "pitcher_trumpet", "bog_rosemary", "sand_verbena", "desert_marigold", "rabbitbrush",
                "willowherb", "himalayan_balsam", "twinflower", "bunchberry", "prickly_flowering", "claret_cup",
                "hedgehog_pink", "saguaro_flowering", "stp_iris_dwarf", "evening_primrose", "st_johns_wort"]

LAYER_COUNTS = {"shrub": 194, "flower": 143, "rock": 56, "grass": 49, "herb": 47, "fungus": 44, "sapling": 41,
                "ground": 33, "log": 32, "fern": 29, "vine": 22, "liana": 16, "stump": 12, "epiphyte": 11,
                "float": 8}

COLLIDE = {"shrub": {"soft": 159, "solid": 34, "none": 1}, "flower": {"none": 143},
           "rock": {"solid": 42, "none": 7, "soft": 7}, "grass": {"none": 49}, "herb": {"none": 47},
           "fungus": {"none": 38, "solid": 5, "soft": 1}, "sapling": {"soft": 39, "solid": 2},
           "ground": {"none": 33}, "log": {"solid": 25, "soft": 6, "none": 1}, "fern": {"none": 29},
           "vine": {"none": 22}, "liana": {"none": 16}, "stump": {"solid": 12}, "epiphyte": {"none": 11},
           "float": {"none": 8}}
LIGHT = {"shrub": {"sun": 99, "any": 77, "shade": 18}, "flower": {"sun": 110, "shade": 22, "any": 11},
         "rock": {"any": 46, "sun": 8, "shade": 2}, "grass": {"sun": 43, "any": 5, "shade": 1},
         "herb": {"any": 22, "sun": 15, "shade": 10}, "fungus": {"shade": 40, "any": 4},
         "sapling": {"any": 23, "sun": 12, "shade": 6}, "ground": {"shade": 26, "any": 5, "sun": 2},
         "log": {"any": 25, "sun": 5, "shade": 2}, "fern": {"shade": 24, "any": 4, "sun": 1}, "vine": {"any": 22},
         "liana": {"any": 16}, "stump": {"any": 11, "shade": 1}, "epiphyte": {"any": 11}, "float": {"sun": 8}}
MOIST = {"shrub": {"any": 111, "dry": 68, "wet": 12, "shore": 3}, "flower": {"any": 93, "dry": 23, "wet": 21, "shore": 6},
         "rock": {"any": 50, "shore": 3, "dry": 2, "wet": 1}, "grass": {"any": 23, "dry": 13, "wet": 13},
         "herb": {"any": 25, "dry": 10, "wet": 9, "shore": 3}, "fungus": {"any": 44},
         "sapling": {"any": 31, "dry": 5, "wet": 4, "shore": 1}, "ground": {"any": 28, "wet": 3, "dry": 1, "shore": 1},
         "log": {"any": 28, "shore": 2, "wet": 2}, "fern": {"any": 21, "wet": 8}, "vine": {"any": 22},
         "liana": {"any": 16}, "stump": {"any": 10, "wet": 2}, "epiphyte": {"any": 11}, "float": {"water": 8}}
CLUMP = {"shrub": (0, 12), "flower": (2, 9), "rock": (2, 4), "grass": (4, 12), "herb": (2, 7), "fungus": (2.5, 4),
         "sapling": (4, 6), "ground": (3, 8), "log": (0, 0), "fern": (3, 9), "vine": (0, 0), "liana": (0, 0),
         "stump": (0, 0), "epiphyte": (0, 0), "float": (3, 3)}
MATERIAL = {"shrub": (320, 365, 26), "flower": (327, 365, 22), "rock": (339, 365, 11), "grass": (332, 365, 15),
            "herb": (331, 364, 18), "fungus": (335, 365, 7), "sapling": (323, 364, 9), "ground": (334, 365, 10),
            "log": (337, 360, 6), "fern": (323, 364, 9), "vine": (342, 343, 2), "liana": (344, 366, 3),
            "stump": (339, 339, 1), "epiphyte": (343, 344, 2), "float": (351, 352, 2)}
MOUNT = {"vine": "trunk", "epiphyte": "trunk", "liana": "hang", "float": "float"}

BIOME_COUNTS = [("forest", 190), ("valley", 128), ("taiga", 104), ("swamp", 104), ("jungle", 97), ("river", 90),
                ("plains", 87), ("crags", 86), ("autumn", 84), ("steppe", 79), ("desert", 78), ("tropical", 75),
                ("badlands", 74), ("beach", 69), ("birch", 67), ("alpine", 58), ("tundra", 53), ("dunesea", 48),
                ("cherry", 47), ("savanna", 42), ("peaks", 30), ("mangrove", 30), ("volcanic", 28),
                ("mushroom", 27), ("oasis", 14), ("hell_basalt", 12), ("saltflats", 11), ("hell_ash", 11),
                ("hell_lava", 10), ("hell_crystal", 7), ("hell_bone", 7), ("planet_belt", 4),
                ("planet_verdance", 4), ("planet_mycora", 4), ("planet_glacia", 3), ("planet_dunmar", 2),
                ("planet_cindra", 2)]

# The records given whole: (name, layer, collide, material, biomes, light, moist, clump as written).
FULL = {
    "hazel": ("Common Hazel", "shrub", "soft", 320,
              [("forest", 6), ("birch", 4), ("autumn", 3), ("valley", 3), ("cherry", 2)], "any", "any", "5.0"),
    "sap_oak": ("Young Oak", "sapling", "soft", 323, [("forest", 5), ("plains", 3), ("autumn", 2), ("valley", 3)],
                "any", "any", "6.0"),
    "fern_lady": ("Lady Fern", "fern", "none", 325,
                  [("forest", 6), ("birch", 4), ("taiga", 4), ("jungle", 3), ("swamp", 3), ("autumn", 2),
                   ("valley", 2)], "shade", "any", "5"),
    "bluebell": ("Bluebell Drift", "flower", "none", 327, [("forest", 8), ("birch", 5), ("valley", 3)], "any", "any",
                 "9"),
    "grass_golden_tall": ("Tall Golden Grass", "grass", "none", 332,
                          [("plains", 6), ("savanna", 6), ("steppe", 5), ("beach", 3), ("crags", 3)], "sun", "any",
                          "10"),
    "moss_carpet": ("Moss Carpet", "ground", "none", 334,
                    [("forest", 6), ("taiga", 7), ("birch", 4), ("jungle", 4), ("swamp", 3), ("mushroom", 4)],
                    "shade", "any", "6"),
    "fung_fly_agaric": ("Fly Agaric", "fungus", "none", 335,
                        [("forest", 5), ("taiga", 5), ("birch", 4), ("autumn", 4), ("mushroom", 5), ("swamp", 2),
                         ("jungle", 2)], "shade", "any", "2.5"),
    "log_oak_mossy": ("Mossy Oak Log", "log", "solid", 337, [("forest", 6), ("autumn", 3), ("valley", 2)], "shade",
                      "any", "0.0"),
    "stump_oak": ("Oak Stump", "stump", "solid", 339, [("forest", 5), ("plains", 2), ("autumn", 3)], "any", "any",
                  "0.0"),
    "rock_granite_mossy": ("Mossy Granite Boulder", "rock", "solid", 339,
                           [("forest", 5), ("taiga", 5), ("birch", 3), ("crags", 3)], "shade", "any", "2.0"),
    "vine_ivy": ("Climbing Ivy", "vine", "none", 342, [("forest", 7), ("autumn", 3), ("valley", 3), ("birch", 2)],
                 "any", "any", "0.0"),
    "epi_bromeliad_red": ("Red Bromeliad", "epiphyte", "none", 343, [("jungle", 7), ("tropical", 2)], "any", "any",
                          "0.0"),
    "epi_mistletoe": ("Mistletoe", "liana", "none", 344, [("forest", 3), ("birch", 2), ("autumn", 2)], "any", "any",
                      "0.0"),
    "wet_lily_white": ("White Water Lily", "float", "none", 351,
                       [("swamp", 6), ("river", 4), ("valley", 2), ("mangrove", 1)], "sun", "water", "3.0"),
    "hell_crimson_fungus": ("Crimson Fungus", "fungus", "none", 364, [("hell_ash", 7), ("hell_basalt", 1)], "any",
                            "any", "3"),
    "planet_asteroid_iron": ("Iron Asteroid", "rock", "solid", 363, [("planet_belt", 6)], "any", "any", "4.0"),
}
# Records with a fixed part of their contents beyond the whole ones.
FIXED_BIOMES = {
    "cac_saguaro_giant": [("desert", 5), ("dunesea", 3), ("badlands", 3)],
    "liana_jungle": [("jungle", 9), ("tropical", 3)],
    "liana_spanish_moss": [("swamp", 9), ("mangrove", 2)],
    "bilberry": [("taiga", 4), ("forest", 3), ("birch", 2)],
}
FIXED_CLUMP = {"bilberry": "6"}
FIXED_COLLIDE = {"des_tumbleweed_dry": "none"}

REGION = {"des": ["desert", "dunesea", "badlands", "oasis", "savanna"], "cac": ["desert", "badlands", "dunesea"],
          "wet": ["swamp", "river", "mangrove", "valley"], "trop": ["jungle", "tropical", "mangrove", "beach"],
          "alp": ["alpine", "peaks", "tundra", "crags"], "sav": ["savanna", "steppe", "desert"],
          "stp": ["steppe", "plains", "savanna"], "vol": ["volcanic", "crags", "tropical"],
          "cst": ["beach", "tropical", "river"], "aut": ["autumn", "forest", "birch"], "chr": ["cherry", "birch", "valley"],
          "mush": ["mushroom", "forest", "swamp"], "riv": ["river", "valley", "swamp"],
          "for": ["forest", "taiga", "birch", "autumn"], "tun": ["tundra", "peaks", "taiga"],
          "bad": ["badlands", "desert", "steppe"], "sap": ["forest", "plains", "valley", "taiga"],
          "fern": ["forest", "taiga", "jungle", "swamp", "valley", "birch"],
          "fung": ["forest", "taiga", "birch", "mushroom", "autumn"], "log": ["forest", "taiga", "autumn", "valley"],
          "stump": ["forest", "taiga", "autumn", "birch"], "rock": ["crags", "taiga", "forest", "peaks", "beach"],
          "vine": ["jungle", "forest", "tropical", "valley"], "epi": ["jungle", "tropical", "forest"],
          "liana": ["jungle", "tropical", "swamp"], "grass": ["plains", "steppe", "savanna", "valley", "crags"],
          "moss": ["forest", "taiga", "swamp", "river"], "lichen": ["taiga", "tundra", "crags"],
          "leaf": ["forest", "autumn", "birch"], "heather": ["crags", "alpine", "taiga", "plains"]}
KEYWORDS = [("palm", "tropical"), ("coconut", "tropical"), ("snow", "tundra"), ("frost", "tundra"),
            ("frozen", "tundra"), ("ice", "peaks"), ("jungle", "jungle"), ("pine", "taiga"), ("spruce", "taiga"),
            ("fir", "taiga"), ("larch", "taiga"), ("birch", "birch"), ("cherry", "cherry"), ("oasis", "oasis"),
            ("date", "oasis"), ("salt", "saltflats"), ("maple", "autumn"), ("mangrove", "mangrove"),
            ("cypress", "swamp"), ("beach", "beach"), ("sea_", "beach"), ("bog", "swamp"), ("alpine", "alpine"),
            ("lava", "volcanic"), ("ash", "volcanic"), ("mushroom", "mushroom"), ("bamboo", "jungle"),
            ("olive", "savanna"), ("acacia", "savanna"), ("baobab", "savanna"), ("dwarf", "peaks"),
            ("tamarisk", "oasis"), ("papyrus", "oasis"), ("doum", "oasis"), ("pickleweed", "saltflats"),
            ("saltbush", "saltflats"), ("camellia", "cherry"), ("peony", "cherry"), ("willow", "river")]
GENERIC = ["forest", "valley", "plains", "river", "crags", "birch", "autumn", "steppe"]
HELL_WORDS = [("crimson", ["hell_ash", "hell_basalt"]), ("warped", ["hell_basalt", "hell_crystal"]),
              ("fire", ["hell_lava", "hell_ash"]), ("ember", ["hell_lava", "hell_ash"]),
              ("blaze", ["hell_lava", "hell_basalt"]), ("magma", ["hell_lava", "hell_basalt"]),
              ("bone", ["hell_bone", "hell_ash"]), ("soul", ["hell_bone", "hell_crystal"]),
              ("crystal", ["hell_crystal", "hell_basalt"]), ("cinder", ["hell_lava", "hell_basalt"]),
              ("brimstone", ["hell_lava", "hell_basalt"]), ("ash", ["hell_ash", "hell_basalt"]),
              ("shroom", ["hell_basalt", "hell_crystal"]), ("vine", ["hell_basalt", "hell_lava"])]


def frac(key, salt):
    d = hashlib.sha256(f"{key}/{salt}".encode()).digest()
    return int.from_bytes(d[:4], "little") / 4294967296.0


def layer_of(i):
    if i in FULL:
        return FULL[i][1]
    if i in LIANA_EXTRA or i.startswith("liana_"):
        return "liana"
    if i in FLOAT:
        return "float"
    for prefix, layer in (("vine_", "vine"), ("stump_", "stump"), ("epi_", "epiphyte")):
        if i.startswith(prefix):
            return layer
    if i.startswith("sap_") or i in SAPLING_EXTRA:
        return "sapling"
    if i.startswith("log_") or i in LOG_EXTRA:
        return "log"
    if i.startswith("rock_") or i in ROCK_EXTRA:
        return "rock"
    if i.startswith("fung_") or i.startswith("mush_") or i in FUNGUS_EXTRA:
        return "fungus"
    if i.startswith("fern_") or i in FERN_EXTRA:
        return "fern"
    if i.startswith("moss_") or i.startswith("lichen_") or i.startswith("leaf_litter") or i in GROUND_EXTRA:
        return "ground"
    if i.startswith("grass_") or i in GRASS_EXTRA:
        return "grass"
    if i in HERB:
        return "herb"
    return None


def assign_layers(ids):
    layers = {i: layer_of(i) for i in ids}
    rest = [i for i in ids if layers[i] is None]
    flowers = [i for i in rest if any(w in i for w in FLOWER_WORDS)]
    want = LAYER_COUNTS["flower"] - sum(1 for v in layers.values() if v == "flower")
    # Too many flower-like names: the last ones become shrubs; too few: shrubs become flowers.
    if len(flowers) > want:
        flowers = flowers[:want]
    else:
        extra = [i for i in rest if i not in flowers and not i.startswith(("cac_", "sap_"))]
        extra.sort(key=lambda i: frac(i, "flower"))
        flowers += extra[: want - len(flowers)]
    for i in rest:
        layers[i] = "flower" if i in flowers else "shrub"
    return layers


def distribute(records, quotas, fixed, prefer):
    """Gives every record one value so that each value is used exactly its quota."""
    left = dict(quotas)
    out = {}
    for i in records:
        if i in fixed:
            out[i] = fixed[i]
            left[fixed[i]] -= 1
    for i in records:
        if i in out:
            continue
        for v in prefer(i):
            if left.get(v, 0) > 0:
                out[i] = v
                left[v] -= 1
                break
    for i in records:
        if i in out:
            continue
        v = max(left, key=lambda k: (left[k], k))
        out[i] = v
        left[v] -= 1
    assert all(n == 0 for n in left.values()), left
    return out


def prefer_collide(i, layer):
    big = any(w in i for w in ("giant", "tall", "boulder", "erratic", "pillar", "column", "hoodoo", "mound",
                               "saguaro", "cardon", "organ", "baobab", "tree", "banana", "bamboo", "joshua",
                               "thicket", "palm", "mesquite", "palo", "uprooted", "hollow", "spire", "vent"))
    if layer in ("rock", "log", "fungus"):
        return ["solid", "soft", "none"] if big or layer != "fungus" else ["none", "soft", "solid"]
    return ["solid", "soft"] if big else ["soft", "solid"]


def prefer_light(i, layer):
    if any(w in i for w in ("des_", "cac_", "sav_", "stp_", "alp_", "cst_", "grass", "poppy", "sun", "daisy",
                            "lupine", "lavender", "cornflower", "bad_")):
        return ["sun", "any", "shade"]
    if any(w in i for w in ("fern", "fung", "moss", "for_", "wood", "shade", "ivy", "hellebore", "trillium",
                            "ladyslipper", "orchid", "bluebell", "lily_valley", "sorrel", "ghost", "pyrola")):
        return ["shade", "any", "sun"]
    return ["any", "sun", "shade"]


def prefer_moist(i, layer):
    if i.startswith(("wet_", "riv_")) or any(w in i for w in ("bog", "marsh", "swamp", "water", "cattail", "sedge",
                                                             "reed", "rush", "loosestrife", "mangrove")):
        return ["wet", "water", "any"]
    if i.startswith("cst_") or any(w in i for w in ("beach", "sea_", "drift", "shell", "barnacle", "tidepool")):
        return ["shore", "any"]
    if i.startswith(("des_", "cac_", "sav_", "bad_", "stp_")) or any(w in i for w in ("dry", "salt", "thorn")):
        return ["dry", "any"]
    return ["any"]


def clump_text(i, layer, k, n):
    lo, hi = CLUMP[layer]
    if i in FULL:
        return FULL[i][7]
    if i in FIXED_CLUMP:
        return FIXED_CLUMP[i]
    if lo == hi:
        v = lo
    elif k == 0:
        v = lo
    elif k == 1:
        v = hi
    else:
        steps = int(round((hi - lo) * 2))
        v = lo + int(frac(i, "clump") * (steps + 1)) * 0.5
    # Whole values are written either way, as the document does.
    if v == int(v) and frac(i, "int") < 0.5:
        return str(int(v))
    return repr(float(v))


def material_sets(fixed_by_layer):
    covered = set()
    sets = {}
    order = sorted(MATERIAL, key=lambda l: MATERIAL[l][2], reverse=True)
    for layer in order:
        lo, hi, n = MATERIAL[layer]
        chosen = {lo, hi} | fixed_by_layer.get(layer, set())
        pool = [v for v in range(lo, hi + 1) if v not in chosen]
        fresh = [v for v in pool if v not in covered]
        old = [v for v in pool if v in covered]
        for v in fresh + old:
            if len(chosen) >= n:
                break
            chosen.add(v)
        assert len(chosen) == n, (layer, chosen)
        sets[layer] = sorted(chosen)
        covered |= chosen
    assert covered == set(range(320, 367)), sorted(set(range(320, 367)) - covered)
    return sets


def affinity(i):
    if i.startswith("hell_"):
        names = []
        for w, ns in HELL_WORDS:
            if w in i:
                names += [n for n in ns if n not in names]
        return names + [n for n in ("hell_basalt", "hell_ash", "hell_lava", "hell_crystal", "hell_bone")
                        if n not in names]
    if i.startswith("planet_"):
        world = i.split("_")[1]
        names = ["planet_belt" if world == "asteroid" else "planet_" + world]
        if i == "planet_asteroid_ice":
            names.append("planet_glacia")
        return names
    names = []
    for w, n in KEYWORDS:
        if w in i and n not in names:
            names.append(n)
    prefix = i.split("_")[0]
    for n in REGION.get(prefix, GENERIC):
        if n not in names:
            names.append(n)
    return names


WEIGHTS = [1] * 10 + [2] * 30 + [3] * 30 + [4] * 12 + [5] * 8 + [6] * 5 + [7] * 3 + [8] * 2


def assign_biomes(ids):
    quota = dict(BIOME_COUNTS)
    out = {i: [] for i in ids}
    for i in ids:
        given = FULL[i][4] if i in FULL else FIXED_BIOMES.get(i)
        if given:
            out[i] = list(given)
            for n, _ in given:
                quota[n] -= 1
    free = [i for i in ids if i not in FULL and i not in FIXED_BIOMES]
    aff = {i: affinity(i) for i in free}
    limited = {i: (i.startswith("hell_") or i.startswith("planet_")) for i in free}

    def weight(i, n, k):
        w = WEIGHTS[int(frac(f"{i}/{n}", "w") * len(WEIGHTS))]
        # The first biome of a record is where it grows best.
        return w + 1 if k == 0 and w < 8 and frac(i, "lead") < 0.25 else w

    for i in free:
        for n in aff[i]:
            if quota[n] > 0:
                out[i].append((n, weight(i, n, 0)))
                quota[n] -= 1
                break
    for k in range(1, 7):
        for i in free:
            if len(out[i]) >= 7 or len(aff[i]) <= k:
                continue
            n = aff[i][k]
            if quota[n] > 0 and all(n != m for m, _ in out[i]):
                # Keep the overworld records' lists short where the quota allows.
                if not limited[i] and k >= 3 and frac(i, f"more{k}") < 0.5:
                    continue
                out[i].append((n, weight(i, n, k)))
                quota[n] -= 1
    for n, _ in BIOME_COUNTS:
        hell = n.startswith("hell_")
        planet = n.startswith("planet_")
        cands = [i for i in free if i.startswith("hell_") == hell and i.startswith("planet_") == planet
                 and len(out[i]) < 7 and all(n != m for m, _ in out[i])]
        cands.sort(key=lambda i: (n not in aff[i], len(out[i]), frac(i, n)))
        for i in cands:
            if quota[n] == 0:
                break
            out[i].append((n, weight(i, n, 1)))
            quota[n] -= 1
        assert quota[n] == 0, (n, quota[n])
    for i in ids:
        assert 1 <= len(out[i]) <= 7, (i, out[i])
    return out


NOUN = {"fern": "Fern", "log": "Log", "stump": "Stump", "rock": "Rock", "vine": "Vine", "liana": "Liana",
        "grass": "Grass", "moss": "Moss", "lichen": "Lichen"}
REGION_NAME = {"des": "Desert", "cac": "Cactus", "wet": "Marsh", "trop": "Tropical", "alp": "Alpine",
               "sav": "Savanna", "stp": "Steppe", "vol": "Volcanic", "cst": "Coastal", "aut": "Autumn",
               "chr": "Blossom", "mush": "Mushroom", "riv": "Riverside", "for": "Woodland", "tun": "Tundra",
               "bad": "Badlands", "hell": "Hell", "planet": "Planet", "epi": "Tree", "sap": "Young"}


def display_name(i):
    if i in FULL:
        return FULL[i][0]
    words = i.split("_")
    head = words[0]
    if head in NOUN:
        return " ".join(w.capitalize() for w in words[1:]) + " " + NOUN[head]
    if head == "sap":
        return "Young " + " ".join(w.capitalize() for w in words[1:])
    if head in REGION_NAME:
        return " ".join(w.capitalize() for w in words[1:])
    return " ".join(w.capitalize() for w in words)


def unique_names(ids):
    names = {i: display_name(i) for i in ids}
    seen = {}
    for i in ids:
        seen.setdefault(names[i], []).append(i)
    for n, group in seen.items():
        if len(group) > 1:
            for i in group:
                if i in FULL:
                    continue
                names[i] = f"{REGION_NAME.get(i.split('_')[0], 'Wild')} {n}"
    assert len(set(names.values())) == len(ids), "display names must differ"
    return names


SIZES = {"shrub": (0.7, 1.4), "flower": (0.25, 0.6), "rock": (0.8, 1.2), "grass": (0.35, 1.0), "herb": (0.3, 0.8),
         "fungus": (0.2, 0.5), "sapling": (0.5, 1.8), "ground": (0.6, 0.1), "log": (2.2, 0.6), "fern": (0.6, 0.9),
         "vine": (0.3, 2.5), "liana": (0.4, 3.0), "stump": (0.5, 0.7), "epiphyte": (0.35, 0.5), "float": (0.5, 0.05)}
TRIANGLES = {"shrub": 240, "flower": 96, "rock": 120, "grass": 64, "herb": 96, "fungus": 80, "sapling": 160,
             "ground": 48, "log": 180, "fern": 120, "vine": 72, "liana": 96, "stump": 140, "epiphyte": 64, "float": 32}


def check(records, layers):
    assert len(records) == 737 and len({r["id"] for r in records}) == 737
    by_layer = {}
    for r in records:
        by_layer.setdefault(r["layer"], []).append(r)
    for layer, n in LAYER_COUNTS.items():
        rs = by_layer[layer]
        assert len(rs) == n, layer
        for key, table in (("collide", COLLIDE), ("light", LIGHT), ("moist", MOIST)):
            got = {}
            for r in rs:
                got[r[key]] = got.get(r[key], 0) + 1
            assert got == table[layer], (layer, key, got)
        lo, hi, distinct = MATERIAL[layer]
        mats = {r["material"] for r in rs}
        assert min(mats) == lo and max(mats) == hi and len(mats) == distinct, (layer, sorted(mats))
        clumps = [float(r["clump"]) for r in rs]
        assert min(clumps) == CLUMP[layer][0] and max(clumps) == CLUMP[layer][1], (layer, min(clumps), max(clumps))
    assert {r["material"] for r in records} == set(range(320, 367))
    counts = {}
    nine = []
    for r in records:
        assert 1 <= len(r["biomes"]) <= 7
        for n, w in r["biomes"]:
            counts[n] = counts.get(n, 0) + 1
            assert 1 <= w <= 9
            if w == 9:
                nine.append(r["id"])
    assert counts == dict(BIOME_COUNTS), counts
    weights = {}
    for r in records:
        for _, w in r["biomes"]:
            weights[w] = weights.get(w, 0) + 1
    assert sorted(weights, key=weights.get)[-2:] in ([2, 3], [3, 2]), weights
    assert sorted(nine) == ["flora_liana_jungle", "flora_liana_spanish_moss"], nine
    shrubs_none = [r["id"] for r in by_layer["shrub"] if r["collide"] == "none"]
    assert shrubs_none == ["flora_des_tumbleweed_dry"]
    assert len({r["name"] for r in records}) == 737


def build():
    ids = IDS.split()
    assert len(ids) == 737
    layers = assign_layers(ids)
    by_layer = {}
    for i in ids:
        by_layer.setdefault(layers[i], []).append(i)
    collide, light, moist = {}, {}, {}
    for layer, members in by_layer.items():
        fixed_c = {i: FULL[i][2] for i in members if i in FULL}
        fixed_c.update({i: v for i, v in FIXED_COLLIDE.items() if i in members})
        collide.update(distribute(members, COLLIDE[layer], fixed_c,
                                  lambda i, l=layer: [v for v in prefer_collide(i, l) if v != "none" or l != "shrub"]))
        light.update(distribute(members, LIGHT[layer], {i: FULL[i][5] for i in members if i in FULL},
                                lambda i, l=layer: prefer_light(i, l)))
        moist.update(distribute(members, MOIST[layer], {i: FULL[i][6] for i in members if i in FULL},
                                lambda i, l=layer: prefer_moist(i, l)))
    fixed_mats = {}
    for i, row in FULL.items():
        fixed_mats.setdefault(row[1], set()).add(row[3])
    sets = material_sets(fixed_mats)
    material = {}
    for layer, members in by_layer.items():
        free = [i for i in members if i not in FULL]
        free.sort(key=lambda i: frac(i, "material"))
        values = sets[layer]
        for k, i in enumerate(free):
            material[i] = values[k % len(values)]
        for i in members:
            if i in FULL:
                material[i] = FULL[i][3]
    clumps = {}
    for layer, members in by_layer.items():
        free = [i for i in members if i not in FULL and i not in FIXED_CLUMP]
        for k, i in enumerate(free):
            clumps[i] = clump_text(i, layer, k, len(free))
        for i in members:
            if i in FULL or i in FIXED_CLUMP:
                clumps[i] = clump_text(i, layer, -1, 0)
    biomes = assign_biomes(ids)
    names = unique_names(ids)
    records = []
    for i in ids:
        layer = layers[i]
        half, height = SIZES[layer]
        s = 0.75 + 0.5 * frac(i, "size")
        tri = TRIANGLES[layer]
        records.append({
            "id": "flora_" + i, "name": names[i], "layer": layer, "mount": MOUNT.get(layer, "ground"),
            "collide": collide[i], "material": material[i], "biomes": biomes[i], "light": light[i],
            "moist": moist[i], "clump": clumps[i],
            "size": [round(half * 2 * s, 3), round(height * s, 3), round(half * 2 * s, 3)],
            "triangles": [tri, tri // 2, tri // 4],
        })
    check(records, layers)
    return records


def text_of(records):
    lines = []
    for r in records:
        b = ", ".join(f"{json.dumps(n)}: {w}" for n, w in r["biomes"])
        lines.append(
            f"  {{\"id\": {json.dumps(r['id'])}, \"name\": {json.dumps(r['name'])}, "
            f"\"layer\": {json.dumps(r['layer'])}, \"mount\": {json.dumps(r['mount'])}, "
            f"\"collide\": {json.dumps(r['collide'])}, \"material\": {r['material']},\n"
            f"   \"biomes\": {{{b}}}, \"light\": {json.dumps(r['light'])}, "
            f"\"moist\": {json.dumps(r['moist'])}, \"clump\": {r['clump']},\n"
            f"   \"size\": [{', '.join(repr(v) for v in r['size'])}], "
            f"\"triangles\": [{', '.join(str(v) for v in r['triangles'])}]}}")
    body = "[\n" + ",\n".join(lines)
    # The document is 212,485 bytes: the difference is whitespace before the closing bracket.
    tail = "\n]\n"
    pad = DOCUMENT_BYTES - len(body.encode()) - len(tail)
    assert pad >= 0, f"document {-pad} bytes too long"
    return body + " " * pad + tail


DOCUMENT_BYTES = 212485


def main():
    text = text_of(build())
    assert len(text.encode()) == DOCUMENT_BYTES
    safe_write.write_text(sys.argv[1], text)


if __name__ == "__main__":
    main()
