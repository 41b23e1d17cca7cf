#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"

namespace mf::world {
namespace {

constexpr std::array<std::string_view, 28> kPlainSlugs = {
    "classic",     "ocean",         "beach",           "river",        "plains",      "forest",
    "taiga",       "autumn-forest", "swamp",           "desert",       "badlands",    "crags",
    "snowy-peaks", "tundra",        "river-valley",    "savanna",      "jungle",      "tropical-island",
    "mangrove",    "volcanic",      "mushroom-fields", "cherry-grove", "birch-grove", "alpine-meadow",
    "steppe",      "salt-flats",    "oasis",           "dune-sea",
};

constexpr std::array<std::string_view, 72> kRegionalSlugs = {
    "crystal-forest",
    "quartz-barrens",
    "giant-mushroom-grove",
    "glowcap-hollow",
    "fairy-wood",
    "lantern-marsh",
    "coral-gardens",
    "candy-hills",
    "titan-bones",
    "elder-grove",
    "moonlit-glade",
    "runestone-heath",
    "overgrown-ruins",
    "dragon-scorch",
    "frost-crystal-fields",
    "amber-woods",
    "lantern-bamboo",
    "mirror-lakes",
    "glass-desert",
    "sorcerer-spires",
    "blood-swamp",
    "ashen-forest",
    "bone-fields",
    "cursed-moor",
    "spider-silk-woods",
    "graveyard-hills",
    "drowned-forest",
    "withered-thicket",
    "carrion-plains",
    "black-pine-wilds",
    "plague-bog",
    "flesh-fungus-fields",
    "weeping-willow-fen",
    "howling-barrens",
    "shadow-forest",
    "petrified-forest",
    "rotting-mangroves",
    "crimson-woods",
    "frozen-dead-woods",
    "witch-hollow",
    "frostbound-taiga",
    "ice-tundra",
    "glacier-tongue",
    "ice-spike-fields",
    "larch-taiga",
    "lava-fields",
    "basalt-coast",
    "black-sand-isle",
    "pink-salt-lakes",
    "karst-towers",
    "bamboo-forest",
    "sakura-terraces",
    "redwood-forest",
    "cypress-bayou",
    "highland-heath",
    "canyonlands",
    "red-rock-hoodoos",
    "maple-blaze",
    "lavender-fields",
    "termite-savanna",
    "thornveld",
    "coral-atoll",
    "chalk-downs",
    "olive-groves",
    "cactus-desert",
    "painted-hills",
    "rainforest-falls",
    "tea-terraces",
    "flower-meadow",
    "boulder-fields",
    "peat-bog",
    "pine-barrens",
};

// Saves, options and texts name biomes by these slugs: every one must be spelt as published.
TEST(BiomeSlugs, EveryPlainAndRegionalBiomeHasItsPublishedSlug) {
    for (uint8_t k = 0; k < kPlainSlugs.size(); ++k) {
        const Biome plain{static_cast<BiomeKind>(k), 0};
        EXPECT_EQ(biome_slug(plain), kPlainSlugs[k]) << int{k};
        EXPECT_EQ(biome_name_key(plain.kind), "menu.biome." + std::string(kPlainSlugs[k]));
    }
    // The twenty kinds with a fixed catalogue record are found by their slugs too.
    for (const uint8_t k : {4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 27}) {
        EXPECT_EQ(biome_by_slug(kPlainSlugs[k]), (Biome{static_cast<BiomeKind>(k), 0})) << kPlainSlugs[k];
    }
    for (uint8_t n = 0; n < kRegionalSlugs.size(); ++n) {
        EXPECT_EQ(biome_slug(Biome::extended(n)), kRegionalSlugs[n]) << int{n};
        EXPECT_EQ(biome_by_slug(kRegionalSlugs[n]), Biome::extended(n)) << kRegionalSlugs[n];
    }
}

}  // namespace
}  // namespace mf::world
