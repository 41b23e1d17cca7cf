#include "world/biomes/flora_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/switches.h"
#include "models/shapes.h"
#include "world/biomes/decor_catalogues.h"

namespace mf::world {
namespace {

struct NamedBiome {
    std::string_view name;
    BiomeKind kind;
};
constexpr NamedBiome kBiomeNames[] = {
    {"beach", BiomeKind::Beach},       {"river", BiomeKind::River},
    {"plains", BiomeKind::Plains},     {"forest", BiomeKind::Forest},
    {"taiga", BiomeKind::Taiga},       {"autumn", BiomeKind::Autumn},
    {"swamp", BiomeKind::Swamp},       {"desert", BiomeKind::Desert},
    {"badlands", BiomeKind::Badlands}, {"crags", BiomeKind::Crags},
    {"peaks", BiomeKind::Peaks},       {"tundra", BiomeKind::Tundra},
    {"valley", BiomeKind::Valley},     {"savanna", BiomeKind::Savanna},
    {"jungle", BiomeKind::Jungle},     {"tropical", BiomeKind::Tropical},
    {"mangrove", BiomeKind::Mangrove}, {"volcanic", BiomeKind::Volcanic},
    {"mushroom", BiomeKind::Mushroom}, {"cherry", BiomeKind::Cherry},
    {"birch", BiomeKind::BirchGrove},  {"alpine", BiomeKind::AlpineMeadow},
    {"steppe", BiomeKind::Steppe},     {"saltflats", BiomeKind::SaltFlats},
    {"oasis", BiomeKind::Oasis},       {"dunesea", BiomeKind::DuneSea},
};

constexpr std::string_view kHellNames[] = {"hell_lava", "hell_basalt", "hell_ash", "hell_crystal",
                                           "hell_bone"};

// The planet names the planet parser accepts, without regard to ASCII case.
std::optional<uint8_t> parse_planet_name(std::string_view text) {
    static constexpr std::string_view kSlugs[] = {"verdance", "mycora", "glacia",  "dunmar",
                                                  "cindra",   "belt",   "tharros", "nereon"};
    const auto same = [&](std::string_view a) {
        if (a.size() != text.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != a[i]) return false;
        return true;
    };
    for (uint8_t k = 0; k < 8; ++k)
        if (same(kSlugs[k])) return k;
    if (same("asteroid") || same("ceinture")) return 5;
    return std::nullopt;
}

std::vector<FloraPropEntry> build() {
    const auto& specs = flora_prop_specs();
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    const uint32_t first = models::first_shape_ids().first_flora_prop_shape;
    // Ids are 1-based; a missing shape is a broken invariant.
    const auto shape = [&](uint16_t id) -> const models::OrganicShape& { return shapes.at(id - 1u); };
    std::vector<FloraPropEntry> out;
    out.reserve(specs.size());
    for (std::size_t p = 0; p < specs.size(); ++p) {
        const FloraPropSpec& s = specs[p];
        FloraPropEntry e;
        e.id = s.id;
        e.name = s.name;
        e.shape = static_cast<uint16_t>(3 * p + first);
        const models::OrganicShape& lod0 = shape(e.shape);
        shape(static_cast<uint16_t>(e.shape + 2));  // all three levels must be there
        if (lod0.vertex_count() == 0) {
            e.half_x = e.half_z = std::numeric_limits<float>::max();
            e.height = e.depth = -std::numeric_limits<float>::max();
        } else {
            e.half_x = e.half_z = 0.0f;
            e.height = e.depth = -std::numeric_limits<float>::max();
            for (size_t vi = 0; vi < lod0.vertex_count(); ++vi) {
                const std::array<float, 3>& pos = lod0.place(vi);
                e.half_x = std::max(e.half_x, std::fabs(pos[0]));
                e.half_z = std::max(e.half_z, std::fabs(pos[2]));
                e.height = std::max(e.height, pos[1]);
                e.depth = std::max(e.depth, pos[2]);
            }
        }
        for (int lod = 0; lod < 3; ++lod)
            e.triangles[lod] =
                static_cast<uint32_t>(shape(static_cast<uint16_t>(e.shape + lod)).index_count() / 3);
        e.collide = flora_collide_code(s.collide);
        e.light = flora_light_code(s.light);
        e.moist = flora_moist_code(s.moist);
        e.layer = flora_layer_of(s.layer);
        for (const auto& [name, weight] : s.biomes.entries) {
            if (const auto b = flora_biome_of(name)) e.biomes.emplace_back(*b, weight);
            for (uint8_t h = 0; h < 5; ++h)
                if (name == kHellNames[h]) e.hell_weights.emplace_back(h, weight);
        }
        e.material = s.material;
        e.clump = s.clump;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

uint8_t flora_collide_code(std::string_view t) {
    return t == "soft" ? 1 : t == "solid" ? 2 : 0;
}
uint8_t flora_light_code(std::string_view t) {
    return t == "sun" ? 0 : t == "shade" ? 1 : 2;
}
uint8_t flora_moist_code(std::string_view t) {
    return t == "dry" ? 0 : t == "wet" ? 2 : t == "shore" ? 3 : t == "water" ? 4 : 1;
}

namespace {
constexpr std::string_view kFloraLayerNames[] = {"sapling", "shrub",  "fern",     "flower", "herb",
                                                 "grass",   "ground", "fungus",   "log",    "stump",
                                                 "rock",    "vine",   "epiphyte", "liana",  "float"};
}  // namespace

FloraLayer flora_layer_of(std::string_view t) {
    // Every text but the fourteen names is a floating plant.
    for (uint8_t i = 0; i < 14; ++i)
        if (kFloraLayerNames[i] == t) return static_cast<FloraLayer>(i);
    return FloraLayer::Float;
}

std::string_view flora_layer_text(FloraLayer layer) {
    const auto i = static_cast<uint8_t>(layer);
    return i < std::size(kFloraLayerNames) ? kFloraLayerNames[i] : kFloraLayerNames[14];
}

std::optional<Biome> flora_biome_of(std::string_view name) {
    for (const NamedBiome& n : kBiomeNames)
        if (n.name == name) return Biome{n.kind, 0};
    if (name.starts_with("planet_")) {
        if (const auto k = parse_planet_name(name.substr(7)))
            return Biome::extended(static_cast<uint8_t>(200 + *k));
    }
    return std::nullopt;
}

FloraGroup flora_group(const FloraPropEntry& e) {
    if (e.id.size() >= 10 && e.id.starts_with("flora_cac_")) return FloraGroup::Cacti;
    switch (e.layer) {
        case FloraLayer::Sapling:
            return FloraGroup::Saplings;
        case FloraLayer::Shrub:
            return FloraGroup::Shrubs;
        case FloraLayer::Fern:
        case FloraLayer::Flower:
        case FloraLayer::Herb:
        case FloraLayer::Grass:
            return FloraGroup::SmallPlants;
        case FloraLayer::Ground:
            return FloraGroup::GroundCover;
        case FloraLayer::Fungus:
            return FloraGroup::Fungi;
        case FloraLayer::Log:
        case FloraLayer::Stump:
            return FloraGroup::Deadwood;
        case FloraLayer::Rock:
            return FloraGroup::Rocks;
        case FloraLayer::Vine:
            return FloraGroup::Vines;
        case FloraLayer::Epiphyte:
            return FloraGroup::Epiphytes;
        case FloraLayer::Liana:
            return FloraGroup::Lianas;
        default:
            return FloraGroup::Floating;
    }
}

const std::vector<FloraPropEntry>& flora_catalogue() {
    static const std::vector<FloraPropEntry> entries = build();
    return entries;
}

const FloraIndex& flora_index() {
    static const FloraIndex index = [] {
        FloraIndex idx;
        const auto& entries = flora_catalogue();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const FloraPropEntry& e = entries[i];
            // The cardon is catalogued but never placed.
            if (e.id == "flora_cac_cardon") continue;
            for (const auto& [biome, weight] : e.biomes)
                idx[FloraIndexKey{biome, flora_group(e)}].emplace_back(i, weight);
        }
        return idx;
    }();
    return index;
}

bool flora_switch_value(const char* value) {
    return value == nullptr || std::strcmp(value, "0") != 0;
}

bool flora_enabled() {
    static const bool on = [] {
        const auto value = base::switch_value(base::Switch::Flora);
        return flora_switch_value(value ? value->c_str() : nullptr);
    }();
    return on;
}

}  // namespace mf::world
