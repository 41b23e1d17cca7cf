#include "world/climate/ext_biomes.h"

#include <fmt/format.h>

#include <mutex>
#include <tuple>
#include <utility>

#include "base/documents.h"
#include "base/json.h"
#include "embedded/ext_biomes.h"
#include "world/climate/catalogue_reader.h"

namespace mf::world {
namespace {

using B = Block;

constexpr uint8_t id(Block b) {
    return block_id(b);
}

// The landmarks of the extended biomes, by record: kind, three parameters (blocks, or heights
// for spires and giant trees), spacing and density. Records not listed have none.
struct LandmarkRow {
    uint8_t biome;
    BiomeLandmark landmark;
};
constexpr LandmarkRow kLandmarks[] = {
    {0, {0, id(B::Calcite), id(B::PackedIce), 0, 22, 0.4f}},                        // crystal-forest
    {1, {0, id(B::Marble), id(B::GlowCrystal), 0, 12, 0.6f}},                       // quartz-barrens
    {2, {1, id(B::Birch), id(B::FungusCap), id(B::Calcite), 15, 0.6f}},             // giant-mushroom-grove
    {3, {1, id(B::Calcite), id(B::PackedIce), id(B::GlowCrystal), 14, 0.6f}},       // glowcap-hollow
    {4, {5, id(B::MossyStone), 0, 0, 48, 0.35f}},                                   // fairy-wood
    {4, {1, id(B::Birch), id(B::FungusCap), id(B::GlowCrystal), 30, 0.25f}},        // fairy-wood
    {5, {6, 0, 0, 0, 9, 0.5f}},                                                     // lantern-marsh
    {5, {19, 0, 0, 0, 26, 0.4f}},                                                   // lantern-marsh
    {6, {14, id(B::CoralStone), id(B::Clay), 0, 9, 0.55f}},                         // coral-gardens
    {6, {14, id(B::PaleTerracotta), id(B::YellowTerracotta), 0, 11, 0.45f}},        // coral-gardens
    {7, {8, id(B::Calcite), id(B::Clay), id(B::CoralStone), 20, 0.45f}},            // candy-hills
    {8, {2, 0, 0, 0, 44, 0.6f}},                                                    // titan-bones
    {9, {16, 26, id(B::Log), id(B::GoldLeaves), 40, 0.5f}},                         // elder-grove
    {10, {4, id(B::Marble), id(B::GlowCrystal), 0, 40, 0.35f}},                     // moonlit-glade
    {11, {4, id(B::DarkStone), id(B::GlowCrystal), 0, 30, 0.45f}},                  // runestone-heath
    {11, {5, id(B::Granite), 0, 0, 70, 0.4f}},                                      // runestone-heath
    {12, {12, id(B::MossyStone), id(B::Limestone), 0, 30, 0.55f}},                  // overgrown-ruins
    {13, {2, 0, 0, 0, 60, 0.45f}},                                                  // dragon-scorch
    {13, {11, 0, 0, 0, 24, 0.4f}},                                                  // dragon-scorch
    {14, {0, id(B::PackedIce), id(B::Calcite), 0, 12, 0.6f}},                       // frost-crystal-fields
    {14, {7, 0, 0, 0, 18, 0.4f}},                                                   // frost-crystal-fields
    {15, {0, id(B::GlowCrystal), id(B::GlowCrystal), 0, 34, 0.35f}},                // amber-woods
    {16, {15, 0, 0, 0, 8, 0.55f}},                                                  // lantern-bamboo
    {16, {19, 0, 0, 0, 22, 0.45f}},                                                 // lantern-bamboo
    {17, {0, id(B::Marble), id(B::Calcite), 0, 20, 0.4f}},                          // mirror-lakes
    {19, {10, 14, 30, id(B::Limestone), 26, 0.5f}},                                 // sorcerer-spires
    {19, {4, id(B::DarkStone), id(B::GlowCrystal), 0, 36, 0.3f}},                   // sorcerer-spires
    {20, {2, 0, 0, 0, 70, 0.3f}},                                                   // blood-swamp
    {20, {1, id(B::FungusStem), id(B::FungusCap), id(B::Bone), 22, 0.45f}},         // blood-swamp
    {21, {17, 0, 0, 0, 18, 0.4f}},                                                  // ashen-forest
    {22, {2, 0, 0, 0, 30, 0.65f}},                                                  // bone-fields
    {22, {10, 3, 7, id(B::Bone), 14, 0.35f}},                                       // bone-fields
    {23, {4, id(B::Blackstone), id(B::GlowCrystal), 0, 34, 0.4f}},                  // cursed-moor
    {23, {5, id(B::Blackstone), 0, 0, 80, 0.35f}},                                  // cursed-moor
    {24, {13, 0, 0, 0, 10, 0.55f}},                                                 // spider-silk-woods
    {25, {3, 0, 0, 0, 22, 0.6f}},                                                   // graveyard-hills
    {25, {12, id(B::DarkStone), id(B::MossyStone), 0, 70, 0.25f}},                  // graveyard-hills
    {26, {17, 0, 0, 0, 14, 0.35f}},                                                 // drowned-forest
    {27, {17, 0, 0, 0, 20, 0.3f}},                                                  // withered-thicket
    {28, {2, 0, 0, 0, 50, 0.4f}},                                                   // carrion-plains
    {29, {18, id(B::Blackstone), 0, 0, 22, 0.4f}},                                  // black-pine-wilds
    {30, {1, id(B::Mud), id(B::MossyStone), id(B::GlowCrystal), 30, 0.3f}},         // plague-bog
    {31, {1, id(B::FungusStem), id(B::FungusCap), id(B::GlowCrystal), 14, 0.65f}},  // flesh-fungus-fields
    {32, {3, 0, 0, 0, 50, 0.25f}},                                                  // weeping-willow-fen
    {33, {10, 4, 11, id(B::Blackstone), 24, 0.45f}},                                // howling-barrens
    {34, {4, id(B::Blackstone), id(B::Magma), 0, 60, 0.3f}},                        // shadow-forest
    {35, {17, 0, 0, 0, 11, 0.6f}},                                                  // petrified-forest
    {36, {13, 0, 0, 0, 26, 0.3f}},                                                  // rotting-mangroves
    {37, {3, 0, 0, 0, 40, 0.3f}},                                                   // crimson-woods
    {38, {3, 0, 0, 0, 60, 0.2f}},                                                   // frozen-dead-woods
    {38, {7, 0, 0, 0, 30, 0.25f}},                                                  // frozen-dead-woods
    {39, {5, id(B::Bone), 0, 0, 60, 0.35f}},                                        // witch-hollow
    {39, {19, 0, 0, 0, 26, 0.3f}},                                                  // witch-hollow
    {41, {18, id(B::Granite), 0, 0, 40, 0.3f}},                                     // ice-tundra
    {42, {18, id(B::PackedIce), 0, 0, 26, 0.35f}},                                  // glacier-tongue
    {43, {7, 0, 0, 0, 9, 0.55f}},                                                   // ice-spike-fields
    {45, {11, 0, 0, 0, 16, 0.5f}},                                                  // lava-fields
    {46, {10, 3, 9, id(B::BasaltColumn), 8, 0.45f}},                                // basalt-coast
    {48, {10, 2, 6, id(B::Salt), 12, 0.35f}},                                       // pink-salt-lakes
    {49, {10, 16, 34, id(B::Limestone), 30, 0.6f}},                                 // karst-towers
    {50, {15, 0, 0, 0, 6, 0.6f}},                                                   // bamboo-forest
    {51, {19, 0, 0, 0, 30, 0.3f}},                                                  // sakura-terraces
    {52, {16, 30, id(B::Log), id(B::Leaves), 24, 0.55f}},                           // redwood-forest
    {54, {12, id(B::Limestone), id(B::MossyStone), 0, 90, 0.2f}},                   // highland-heath
    {56,
     {8, id(B::RedSandstone), id(B::OrangeTerracotta), id(B::PaleTerracotta), 9, 0.55f}},  // red-rock-hoodoos
    {59, {9, 0, 0, 0, 12, 0.5f}},                                                          // termite-savanna
    {61, {14, id(B::CoralStone), id(B::Calcite), 0, 18, 0.3f}},                            // coral-atoll
    {62, {12, id(B::Limestone), id(B::Calcite), 0, 110, 0.2f}},                            // chalk-downs
    {63, {12, id(B::Limestone), id(B::Marble), 0, 60, 0.3f}},                              // olive-groves
    {64, {8, id(B::Sandstone), id(B::RedSandstone), id(B::Sandstone), 40, 0.25f}},         // cactus-desert
    {67, {19, 0, 0, 0, 40, 0.3f}},                                                         // tea-terraces
    {69, {18, id(B::Granite), 0, 0, 14, 0.55f}},                                           // boulder-fields
    {69, {18, id(B::MossyStone), 0, 0, 20, 0.4f}},                                         // boulder-fields
};

// The record as the document writes it.
struct ExtBiomeDoc {
    uint32_t mote_kind = 0;
    std::array<float, 3> mote_color{};
    std::string ambience;
    std::array<float, 4> atmosphere{};
    std::string vegetation_biome;
    std::string floor_biome;
    float flora_scale = 0.0f;
    std::vector<std::pair<float, Block>> upper_surfaces;
    std::vector<std::pair<float, Block>> lower_surfaces;
    std::optional<Block> special_block;
    Block ground_block{};
    Block shore_block{};
    Block soil_block{};
    std::string slug;
    std::vector<std::pair<Block, uint32_t>> strata;
    std::vector<std::pair<std::string, uint32_t>> relief_styles;
    std::vector<std::tuple<std::string, uint32_t, std::string>> tree_species;
    std::string wildlife;
    float ground_prop_base = 0.0f;
    std::vector<std::pair<uint16_t, uint32_t>> ground_props;
    std::array<float, 8> profile_weights{};
    float temperature = 0.0f;
    float moisture = 0.0f;
    float profile_weight2 = 0.0f;
    float tree_cover = 0.0f;
    uint8_t island_flag_a = 0;
    uint8_t island_flag_b = 0;
    uint8_t group = 0;
    uint8_t island_class = 0;
    uint8_t aux_class = 0;
    uint8_t surface_class = 0;
    uint8_t decoration_class = 0;
};

constexpr auto json_record(base::json::Tag<ExtBiomeDoc>) {
    namespace j = base::json;
    using D = ExtBiomeDoc;
    return j::record<D>(
        "ExtendedBiome", j::field<&D::mote_kind>("mote_kind"), j::field<&D::mote_color>("mote_color"),
        j::field<&D::ambience>("ambience"), j::field<&D::atmosphere>("atmosphere"),
        j::field<&D::vegetation_biome>("vegetation_biome"), j::field<&D::floor_biome>("floor_biome"),
        j::field<&D::flora_scale>("flora_scale"), j::field<&D::upper_surfaces>("upper_surfaces"),
        j::field<&D::lower_surfaces>("lower_surfaces"), j::field<&D::special_block>("special_block"),
        j::field<&D::ground_block>("ground_block"), j::field<&D::shore_block>("shore_block"),
        j::field<&D::soil_block>("soil_block"), j::field<&D::slug>("slug"), j::field<&D::strata>("strata"),
        j::field<&D::relief_styles>("relief_styles"), j::field<&D::tree_species>("tree_species"),
        j::field<&D::wildlife>("wildlife"), j::field<&D::ground_prop_base>("ground_prop_base"),
        j::field<&D::ground_props>("ground_props"), j::field<&D::profile_weights>("profile_weights"),
        j::field<&D::temperature>("temperature"), j::field<&D::moisture>("moisture"),
        j::field<&D::profile_weight2>("profile_weight2"), j::field<&D::tree_cover>("tree_cover"),
        j::field<&D::island_flag_a>("island_flag_a"), j::field<&D::island_flag_b>("island_flag_b"),
        j::field<&D::group>("group"), j::field<&D::island_class>("island_class"),
        j::field<&D::aux_class>("aux_class"), j::field<&D::surface_class>("surface_class"),
        j::field<&D::decoration_class>("decoration_class"));
}

std::optional<Biome> plain_biome_named(std::string_view name) {
    for (uint8_t k = 0; k < kPlainBiomeCount; ++k) {
        const Biome b{static_cast<BiomeKind>(k), 0};
        if (biome_debug(b) == name) return b;
    }
    return std::nullopt;
}

Result<ExtendedBiome> convert(std::size_t n, ExtBiomeDoc&& d) {
    const auto bad = [&](std::string_view what) {
        return fail(fmt::format("record {} ({}): {}", n, d.slug, what));
    };
    ExtendedBiome r;
    const auto veg = plain_biome_named(d.vegetation_biome);
    const auto floor = plain_biome_named(d.floor_biome);
    if (!veg) return bad(fmt::format("unknown vegetation biome `{}`", d.vegetation_biome));
    if (!floor) return bad(fmt::format("unknown floor biome `{}`", d.floor_biome));
    if (d.strata.empty()) return bad("empty strata");
    uint64_t strata_total = 0;
    for (const auto& [block, weight] : d.strata)
        strata_total += weight;
    if (strata_total == 0) return bad("strata weights sum to 0");
    if (d.mote_kind > 6) return bad("mote_kind above 6");
    if (d.surface_class < 3 || d.surface_class > 6) return bad("surface_class outside 3 to 6");
    if (d.group > 2 || d.island_class > 2 || d.aux_class > 6) return bad("class byte out of range");
    for (const auto& [kind, weight] : d.ground_props)
        if (kind > 94) return bad(fmt::format("ground-prop kind {} past 94", kind));
    r.mote_kind = d.mote_kind;
    r.mote_color = d.mote_color;
    r.ambience = std::move(d.ambience);
    r.atmosphere = d.atmosphere;
    r.vegetation_biome = *veg;
    r.floor_biome = *floor;
    r.flora_scale = d.flora_scale;
    for (const auto& [t, b] : d.upper_surfaces)
        r.upper_surfaces.push_back({t, b});
    for (const auto& [t, b] : d.lower_surfaces)
        r.lower_surfaces.push_back({t, b});
    r.special_block = d.special_block ? block_id(*d.special_block) : 255;
    r.ground_block = d.ground_block;
    r.shore_block = d.shore_block;
    r.soil_block = d.soil_block;
    r.slug = std::move(d.slug);
    for (const auto& [b, w] : d.strata)
        r.strata.push_back({b, w});
    for (auto& [name, w] : d.relief_styles)
        r.relief_styles.push_back({std::move(name), w});
    for (auto& [p, w, f] : d.tree_species)
        r.tree_species.push_back({std::move(p), w, std::move(f)});
    r.wildlife = std::move(d.wildlife);
    for (const LandmarkRow& row : kLandmarks)
        if (row.biome == n) r.features.push_back(row.landmark);
    r.ground_prop_base = d.ground_prop_base;
    for (const auto& [k, w] : d.ground_props)
        r.ground_props.push_back({k, w});
    r.profile_weights = d.profile_weights;
    r.temperature = d.temperature;
    r.moisture = d.moisture;
    r.profile_weight2 = d.profile_weight2;
    r.tree_cover = d.tree_cover;
    r.island_flag_a = d.island_flag_a;
    r.island_flag_b = d.island_flag_b;
    r.group = d.group;
    r.island_class = d.island_class;
    r.aux_class = d.aux_class;
    r.surface_class = d.surface_class;
    r.decoration_class = d.decoration_class;
    return r;
}

// The constant profiles of plain biomes: w0..w11 and the class.
struct ConstProfile {
    BiomeKind kind;
    std::array<float, 12> w;
    uint8_t class_byte;
};
constexpr ConstProfile kConstProfiles[] = {
    {BiomeKind::Tundra, {0.05f, 0.45f, 0.35f, 0.85f, 1, 0, 0, 0, 0, 0.1f, 0, 0}, 0},
    {BiomeKind::Taiga, {0.22f, 0.66f, 0.35f, 1.15f, 1.15f, 0, 0, 0, 0, 0.86f, 0, 0}, 0},
    {BiomeKind::Crags, {0.3f, 0.35f, 0.92f, 1.3f, 1.5f, 0, 1, 0, 0, 0.22f, 0, 0}, 0},
    {BiomeKind::Steppe, {0.42f, 0.16f, 0.3f, 0.45f, 0.6f, 0, 0, 0, 0, 0.04f, 0, 0}, 1},
    {BiomeKind::BirchGrove, {0.4f, 0.6f, 0.25f, 0.8f, 0.9f, 0, 0, 0, 0, 0.78f, 0, 0}, 0},
    {BiomeKind::Autumn, {0.46f, 0.42f, 0.25f, 1.05f, 1, 0, 0, 0, 0, 0.74f, 0, 0}, 0},
    {BiomeKind::Cherry, {0.53f, 0.74f, 0.3f, 0.9f, 1, 0, 0, 0, 0, 0.58f, 0, 0.01f}, 0},
    {BiomeKind::Forest, {0.56f, 0.62f, 0.25f, 1, 1, 0, 0, 0, 0, 0.8f, 0, 0}, 0},
    {BiomeKind::Plains, {0.6f, 0.38f, 0.15f, 0.5f, 0.75f, 0, 0, 0, 0, 0.1f, 0, 0}, 0},
    {BiomeKind::Mushroom, {0.5f, 0.96f, 0.2f, 0.6f, 0.7f, 0, 0, 0, 0, 0.15f, 0, 0.05f}, 0},
    {BiomeKind::Swamp, {0.66f, 0.9f, 0.1f, 0.15f, 0.35f, 0, 0, 1, 0, 0.42f, 0, 0}, 0},
    {BiomeKind::SaltFlats, {0.76f, 0.04f, 0.1f, 0.05f, 0.2f, 0, 0, 0, 0, 0, 1, 0.02f}, 1},
    {BiomeKind::Savanna, {0.8f, 0.32f, 0.2f, 0.45f, 0.7f, 0, 0, 0, 0, 0.16f, 0, 0}, 0},
    {BiomeKind::Volcanic, {0.74f, 0.52f, 0.7f, 1.2f, 1.4f, 0, 0.3f, 0, 0, 0.04f, 0, 0.03f}, 2},
    {BiomeKind::Desert, {0.89f, 0.12f, 0.15f, 0.35f, 0.6f, 0, 0, 0, 1, 0, 0, 0}, 0},
    {BiomeKind::DuneSea, {0.97f, 0.03f, 0.1f, 0.2f, 0.4f, 0, 0, 0, 2, 0, 0, 0}, 1},
    {BiomeKind::Badlands, {0.92f, 0.44f, 0.4f, 0.55f, 0.9f, 1, 0, 0, 0, 0.04f, 0, 0}, 1},
    {BiomeKind::Jungle, {0.92f, 0.86f, 0.35f, 1, 1, 0, 0, 0, 0, 0.97f, 0, 0}, 0},
    {BiomeKind::Tropical, {0.97f, 0.64f, 0.1f, 0.4f, 0.5f, 0, 0, 0, 0.15f, 0.35f, 0, 0}, 2},
    {BiomeKind::Mangrove, {0.86f, 0.97f, 0.05f, 0.1f, 0.3f, 0, 0, 1, 0, 0.6f, 0, 0.01f}, 0},
};

const std::vector<ExtendedBiome>& catalogue() {
    static const std::vector<ExtendedBiome> records = base::read_or_stop(
        read_extended_biomes(base::document_text(embedded::ext_biomes())), "ext-biomes.json");
    return records;
}

}  // namespace

Result<std::vector<ExtendedBiome>> read_extended_biomes(std::string_view text) {
    auto docs = read_catalogue_records<ExtBiomeDoc>(text);
    if (!docs) return fail(docs.error());
    if (docs->size() != kExtBiomeCount)
        return fail(fmt::format("{} records, expected {}", docs->size(), kExtBiomeCount));
    std::vector<ExtendedBiome> out;
    out.reserve(docs->size());
    for (std::size_t n = 0; n < docs->size(); ++n) {
        auto r = convert(n, std::move((*docs)[n]));
        if (!r) return fail(r.error());
        out.push_back(std::move(*r));
    }
    return out;
}

const ExtendedBiome& extended_biome(uint32_t n) {
    return catalogue()[n % kExtBiomeCount];
}

std::span<const ExtendedBiome> extended_biomes() {
    return catalogue();
}

std::span<const RegionalProfile> regional_profiles() {
    static const std::vector<RegionalProfile> list = [] {
        std::vector<RegionalProfile> v;
        for (const ConstProfile& p : kConstProfiles)
            v.push_back({p.w, {p.kind, 0}, p.class_byte});
        return v;
    }();
    return list;
}

std::span<const RegionalProfile> extended_profiles() {
    static const std::vector<RegionalProfile> list = [] {
        std::vector<RegionalProfile> v;
        const auto& records = catalogue();
        for (std::size_t n = 0; n < records.size(); ++n) {
            const ExtendedBiome& r = records[n];
            RegionalProfile p;
            p.w[0] = r.temperature;
            p.w[1] = r.moisture;
            p.w[2] = r.profile_weight2;
            for (std::size_t i = 0; i < 8; ++i)
                p.w[3 + i] = r.profile_weights[i];
            p.w[11] = 0.0f;
            p.biome = Biome::extended(static_cast<uint8_t>(n));
            p.class_byte = r.island_class;
            v.push_back(p);
        }
        return v;
    }();
    return list;
}

std::optional<Biome> biome_by_slug(std::string_view slug) {
    for (const RegionalProfile& p : regional_profiles())
        if (biome_slug(p.biome) == slug) return p.biome;
    for (const RegionalProfile& p : extended_profiles())
        if (biome_slug(p.biome) == slug) return p.biome;
    return std::nullopt;
}

}  // namespace mf::world
