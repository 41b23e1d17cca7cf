// The fixed rows of the biome tables: the landmarks of every extended biome and the profiles of
// the plain biomes, each against the rows as the tables give them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "embedded/ext_biomes.h"
#include "world/climate/ext_biomes.h"
#include "world/core/block.h"

namespace mf::world {
namespace {

constexpr uint8_t tabled_block(Block b) {
    return block_id(b);
}

struct TabledLandmark {
    uint32_t ext;
    uint8_t kind, param1, param2, param3, spacing;
    float density;
};
constexpr TabledLandmark kTabledLandmarks[] = {
    {0, 0, tabled_block(Block::Calcite), tabled_block(Block::PackedIce), 0, 22, 0.4f},   // crystal-forest
    {1, 0, tabled_block(Block::Marble), tabled_block(Block::GlowCrystal), 0, 12, 0.6f},  // quartz-barrens
    {2, 1, tabled_block(Block::Birch), tabled_block(Block::FungusCap), tabled_block(Block::Calcite), 15,
     0.6f},  // giant-mushroom-grove
    {3, 1, tabled_block(Block::Calcite), tabled_block(Block::PackedIce), tabled_block(Block::GlowCrystal), 14,
     0.6f},                                                    // glowcap-hollow
    {4, 5, tabled_block(Block::MossyStone), 0, 0, 48, 0.35f},  // fairy-wood
    {4, 1, tabled_block(Block::Birch), tabled_block(Block::FungusCap), tabled_block(Block::GlowCrystal), 30,
     0.25f},                                                                           // fairy-wood
    {5, 6, 0, 0, 0, 9, 0.5f},                                                          // lantern-marsh
    {5, 19, 0, 0, 0, 26, 0.4f},                                                        // lantern-marsh
    {6, 14, tabled_block(Block::CoralStone), tabled_block(Block::Clay), 0, 9, 0.55f},  // coral-gardens
    {6, 14, tabled_block(Block::PaleTerracotta), tabled_block(Block::YellowTerracotta), 0, 11,
     0.45f},  // coral-gardens
    {7, 8, tabled_block(Block::Calcite), tabled_block(Block::Clay), tabled_block(Block::CoralStone), 20,
     0.45f},                                                                               // candy-hills
    {8, 2, 0, 0, 0, 44, 0.6f},                                                             // titan-bones
    {9, 16, 26, tabled_block(Block::Log), tabled_block(Block::GoldLeaves), 40, 0.5f},      // elder-grove
    {10, 4, tabled_block(Block::Marble), tabled_block(Block::GlowCrystal), 0, 40, 0.35f},  // moonlit-glade
    {11, 4, tabled_block(Block::DarkStone), tabled_block(Block::GlowCrystal), 0, 30,
     0.45f},                                                // runestone-heath
    {11, 5, tabled_block(Block::Granite), 0, 0, 70, 0.4f},  // runestone-heath
    {12, 12, tabled_block(Block::MossyStone), tabled_block(Block::Limestone), 0, 30,
     0.55f},                      // overgrown-ruins
    {13, 2, 0, 0, 0, 60, 0.45f},  // dragon-scorch
    {13, 11, 0, 0, 0, 24, 0.4f},  // dragon-scorch
    {14, 0, tabled_block(Block::PackedIce), tabled_block(Block::Calcite), 0, 12,
     0.6f},                      // frost-crystal-fields
    {14, 7, 0, 0, 0, 18, 0.4f},  // frost-crystal-fields
    {15, 0, tabled_block(Block::GlowCrystal), tabled_block(Block::GlowCrystal), 0, 34, 0.35f},  // amber-woods
    {16, 15, 0, 0, 0, 8, 0.55f},                                                      // lantern-bamboo
    {16, 19, 0, 0, 0, 22, 0.45f},                                                     // lantern-bamboo
    {17, 0, tabled_block(Block::Marble), tabled_block(Block::Calcite), 0, 20, 0.4f},  // mirror-lakes
    {19, 10, 14, 30, tabled_block(Block::Limestone), 26, 0.5f},                       // sorcerer-spires
    {19, 4, tabled_block(Block::DarkStone), tabled_block(Block::GlowCrystal), 0, 36,
     0.3f},                      // sorcerer-spires
    {20, 2, 0, 0, 0, 70, 0.3f},  // blood-swamp
    {20, 1, tabled_block(Block::FungusStem), tabled_block(Block::FungusCap), tabled_block(Block::Bone), 22,
     0.45f},                                                                                  // blood-swamp
    {21, 17, 0, 0, 0, 18, 0.4f},                                                              // ashen-forest
    {22, 2, 0, 0, 0, 30, 0.65f},                                                              // bone-fields
    {22, 10, 3, 7, tabled_block(Block::Bone), 14, 0.35f},                                     // bone-fields
    {23, 4, tabled_block(Block::Blackstone), tabled_block(Block::GlowCrystal), 0, 34, 0.4f},  // cursed-moor
    {23, 5, tabled_block(Block::Blackstone), 0, 0, 80, 0.35f},                                // cursed-moor
    {24, 13, 0, 0, 0, 10, 0.55f},  // spider-silk-woods
    {25, 3, 0, 0, 0, 22, 0.6f},    // graveyard-hills
    {25, 12, tabled_block(Block::DarkStone), tabled_block(Block::MossyStone), 0, 70,
     0.25f},                                                    // graveyard-hills
    {26, 17, 0, 0, 0, 14, 0.35f},                               // drowned-forest
    {27, 17, 0, 0, 0, 20, 0.3f},                                // withered-thicket
    {28, 2, 0, 0, 0, 50, 0.4f},                                 // carrion-plains
    {29, 18, tabled_block(Block::Blackstone), 0, 0, 22, 0.4f},  // black-pine-wilds
    {30, 1, tabled_block(Block::Mud), tabled_block(Block::MossyStone), tabled_block(Block::GlowCrystal), 30,
     0.3f},  // plague-bog
    {31, 1, tabled_block(Block::FungusStem), tabled_block(Block::FungusCap), tabled_block(Block::GlowCrystal),
     14, 0.65f},                                                                        // flesh-fungus-fields
    {32, 3, 0, 0, 0, 50, 0.25f},                                                        // weeping-willow-fen
    {33, 10, 4, 11, tabled_block(Block::Blackstone), 24, 0.45f},                        // howling-barrens
    {34, 4, tabled_block(Block::Blackstone), tabled_block(Block::Magma), 0, 60, 0.3f},  // shadow-forest
    {35, 17, 0, 0, 0, 11, 0.6f},                                                        // petrified-forest
    {36, 13, 0, 0, 0, 26, 0.3f},                                                        // rotting-mangroves
    {37, 3, 0, 0, 0, 40, 0.3f},                                                         // crimson-woods
    {38, 3, 0, 0, 0, 60, 0.2f},                                                         // frozen-dead-woods
    {38, 7, 0, 0, 0, 30, 0.25f},                                                        // frozen-dead-woods
    {39, 5, tabled_block(Block::Bone), 0, 0, 60, 0.35f},                                // witch-hollow
    {39, 19, 0, 0, 0, 26, 0.3f},                                                        // witch-hollow
    {41, 18, tabled_block(Block::Granite), 0, 0, 40, 0.3f},                             // ice-tundra
    {42, 18, tabled_block(Block::PackedIce), 0, 0, 26, 0.35f},                          // glacier-tongue
    {43, 7, 0, 0, 0, 9, 0.55f},                                                         // ice-spike-fields
    {45, 11, 0, 0, 0, 16, 0.5f},                                                        // lava-fields
    {46, 10, 3, 9, tabled_block(Block::BasaltColumn), 8, 0.45f},                        // basalt-coast
    {48, 10, 2, 6, tabled_block(Block::Salt), 12, 0.35f},                               // pink-salt-lakes
    {49, 10, 16, 34, tabled_block(Block::Limestone), 30, 0.6f},                         // karst-towers
    {50, 15, 0, 0, 0, 6, 0.6f},                                                         // bamboo-forest
    {51, 19, 0, 0, 0, 30, 0.3f},                                                        // sakura-terraces
    {52, 16, 30, tabled_block(Block::Log), tabled_block(Block::Leaves), 24, 0.55f},     // redwood-forest
    {54, 12, tabled_block(Block::Limestone), tabled_block(Block::MossyStone), 0, 90, 0.2f},  // highland-heath
    {56, 8, tabled_block(Block::RedSandstone), tabled_block(Block::OrangeTerracotta),
     tabled_block(Block::PaleTerracotta), 9, 0.55f},                                       // red-rock-hoodoos
    {59, 9, 0, 0, 0, 12, 0.5f},                                                            // termite-savanna
    {61, 14, tabled_block(Block::CoralStone), tabled_block(Block::Calcite), 0, 18, 0.3f},  // coral-atoll
    {62, 12, tabled_block(Block::Limestone), tabled_block(Block::Calcite), 0, 110, 0.2f},  // chalk-downs
    {63, 12, tabled_block(Block::Limestone), tabled_block(Block::Marble), 0, 60, 0.3f},    // olive-groves
    {64, 8, tabled_block(Block::Sandstone), tabled_block(Block::RedSandstone), tabled_block(Block::Sandstone),
     40, 0.25f},                                                // cactus-desert
    {67, 19, 0, 0, 0, 40, 0.3f},                                // tea-terraces
    {69, 18, tabled_block(Block::Granite), 0, 0, 14, 0.55f},    // boulder-fields
    {69, 18, tabled_block(Block::MossyStone), 0, 0, 20, 0.4f},  // boulder-fields
};

// Every extended biome holds exactly its rows of the table, in the table's order.
TEST(ExtBiomeTables, LandmarksOfEveryExtendedBiome) {
    std::vector<std::vector<TabledLandmark>> want(72);
    for (const TabledLandmark& row : kTabledLandmarks)
        want[row.ext].push_back(row);
    for (uint32_t n = 0; n < 72; ++n) {
        SCOPED_TRACE(::testing::Message() << "Ext(" << n << ") " << extended_biome(n).slug);
        const std::vector<BiomeLandmark>& got = extended_biome(n).features;
        ASSERT_EQ(got.size(), want[n].size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const TabledLandmark& w = want[n][i];
            EXPECT_EQ(got[i].kind, w.kind) << "entry " << i;
            EXPECT_EQ(got[i].param1, w.param1) << "entry " << i;
            EXPECT_EQ(got[i].param2, w.param2) << "entry " << i;
            EXPECT_EQ(got[i].param3, w.param3) << "entry " << i;
            EXPECT_EQ(got[i].spacing, w.spacing) << "entry " << i;
            EXPECT_FLOAT_EQ(got[i].density, w.density) << "entry " << i;
        }
    }
}

struct TabledProfile {
    BiomeKind kind;
    float w[12];  // t, m, relief, hills, mountains, badlands, crags, swamp, dunes, forest, salt, bias
    uint8_t flag;
};
constexpr TabledProfile kTabledProfiles[] = {
    {BiomeKind::Tundra, {0.05f, 0.45f, 0.35f, 0.85f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f}, 0},
    {BiomeKind::Taiga, {0.22f, 0.66f, 0.35f, 1.15f, 1.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.86f, 0.0f, 0.0f}, 0},
    {BiomeKind::Crags, {0.3f, 0.35f, 0.92f, 1.3f, 1.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.22f, 0.0f, 0.0f}, 0},
    {BiomeKind::Steppe, {0.42f, 0.16f, 0.3f, 0.45f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.04f, 0.0f, 0.0f}, 1},
    {BiomeKind::BirchGrove, {0.4f, 0.6f, 0.25f, 0.8f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.78f, 0.0f, 0.0f}, 0},
    {BiomeKind::Autumn, {0.46f, 0.42f, 0.25f, 1.05f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.74f, 0.0f, 0.0f}, 0},
    {BiomeKind::Cherry, {0.53f, 0.74f, 0.3f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.58f, 0.0f, 0.01f}, 0},
    {BiomeKind::Forest, {0.56f, 0.62f, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f}, 0},
    {BiomeKind::Plains, {0.6f, 0.38f, 0.15f, 0.5f, 0.75f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f}, 0},
    {BiomeKind::Mushroom, {0.5f, 0.96f, 0.2f, 0.6f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.05f}, 0},
    {BiomeKind::Swamp, {0.66f, 0.9f, 0.1f, 0.15f, 0.35f, 0.0f, 0.0f, 1.0f, 0.0f, 0.42f, 0.0f, 0.0f}, 0},
    {BiomeKind::SaltFlats, {0.76f, 0.04f, 0.1f, 0.05f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.02f}, 1},
    {BiomeKind::Savanna, {0.8f, 0.32f, 0.2f, 0.45f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.16f, 0.0f, 0.0f}, 0},
    {BiomeKind::Volcanic, {0.74f, 0.52f, 0.7f, 1.2f, 1.4f, 0.0f, 0.3f, 0.0f, 0.0f, 0.04f, 0.0f, 0.03f}, 2},
    {BiomeKind::Desert, {0.89f, 0.12f, 0.15f, 0.35f, 0.6f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, 0},
    {BiomeKind::DuneSea, {0.97f, 0.03f, 0.1f, 0.2f, 0.4f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f}, 1},
    {BiomeKind::Badlands, {0.92f, 0.44f, 0.4f, 0.55f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.04f, 0.0f, 0.0f}, 1},
    {BiomeKind::Jungle, {0.92f, 0.86f, 0.35f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.97f, 0.0f, 0.0f}, 0},
    {BiomeKind::Tropical, {0.97f, 0.64f, 0.1f, 0.4f, 0.5f, 0.0f, 0.0f, 0.0f, 0.15f, 0.35f, 0.0f, 0.0f}, 2},
    {BiomeKind::Mangrove, {0.86f, 0.97f, 0.05f, 0.1f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 0.6f, 0.0f, 0.01f}, 0},
};

// The twenty plain biome rows in order, with their targets, column parameters, bias and flag.
TEST(ExtBiomeTables, PlainBiomeRows) {
    const auto rows = regional_profiles();
    ASSERT_EQ(rows.size(), std::size(kTabledProfiles));
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const TabledProfile& want = kTabledProfiles[j];
        SCOPED_TRACE(::testing::Message() << "row " << j);
        EXPECT_EQ(rows[j].biome.kind, want.kind);
        EXPECT_EQ(rows[j].biome.ext, 0);
        EXPECT_EQ(rows[j].class_byte, want.flag);
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(rows[j].w[i], want.w[i]) << "weight " << i;
    }
}

// The catalogue as embedded, with the first record's `key` set to `value`.
std::string catalogue_with(std::string_view key, int value) {
    const auto bytes = embedded::ext_biomes();
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string field = "\"" + std::string(key) + "\":";
    const std::size_t at = text.find(field);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return text;
    const std::size_t from = at + field.size();
    std::size_t to = from;
    while (to < text.size() && (text[to] == ' ' || (text[to] >= '0' && text[to] <= '9')))
        ++to;
    return text.substr(0, from) + std::to_string(value) + text.substr(to);
}

// Each class byte of a record is read up to its last value and refused one past it.
TEST(ExtBiomeTables, ClassBytesAreReadUpToTheirLastValue) {
    struct Case {
        const char* key;
        int value;
        bool read;
    };
    for (const Case& c :
         {Case{"surface_class", 2, false}, Case{"surface_class", 3, true}, Case{"surface_class", 6, true},
          Case{"surface_class", 7, false}, Case{"mote_kind", 6, true}, Case{"mote_kind", 7, false},
          Case{"group", 2, true}, Case{"group", 3, false}, Case{"island_class", 2, true},
          Case{"island_class", 3, false}, Case{"aux_class", 6, true}, Case{"aux_class", 7, false}}) {
        const auto got = read_extended_biomes(catalogue_with(c.key, c.value));
        EXPECT_EQ(got.has_value(), c.read) << c.key << " " << c.value;
    }
}

}  // namespace
}  // namespace mf::world
