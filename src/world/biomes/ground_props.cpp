#include "world/biomes/ground_props.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/panic.h"
#include "models/animated.h"
#include "models/shapes.h"

namespace mf::world {
namespace {

using B = Block;

struct LooseKind {
    std::string_view name;
    bool rock;
    uint8_t mask;
    std::string_view model;  // stone kinds only
};

constexpr LooseKind kLoose[41] = {
    {"Beach pebbles", true, 3, ""},                           // 0
    {"Small rock", true, 3, ""},                              // 1
    {"Weathered rock", true, 3, ""},                          // 2
    {"Boulder", true, 3, ""},                                 // 3
    {"Mossy rock", true, 3, ""},                              // 4
    {"Fallen log", false, 3, ""},                             // 5
    {"Hollow log", false, 3, ""},                             // 6
    {"Old stump", false, 3, ""},                              // 7
    {"Branch pile", false, 3, ""},                            // 8
    {"Leafy bush", false, 1, ""},                             // 9
    {"Fern clump", false, 1, ""},                             // 10
    {"Wildflowers", false, 1, ""},                            // 11
    {"Mushroom cluster", false, 3, ""},                       // 12
    {"Giant toadstool", false, 3, ""},                        // 13
    {"Leaf litter", false, 3, ""},                            // 14
    {"Exposed roots", false, 3, ""},                          // 15
    {"Lichen slab", true, 3, ""},                             // 16
    {"Trail cairn", false, 3, ""},                            // 17
    {"Felled stump", false, 3, ""},                           // 18
    {"Log stack", false, 3, ""},                              // 19
    {"Ruined wall", false, 3, ""},                            // 20
    {"Broken column", false, 3, ""},                          // 21
    {"Broken fence", false, 3, ""},                           // 22
    {"Deer bones", false, 3, ""},                             // 23
    {"Wild beehive", false, 3, ""},                           // 24
    {"Riverbank reeds", false, 1, ""},                        // 25
    {"Driftwood", false, 3, ""},                              // 26
    {"Seashells", false, 3, ""},                              // 27
    {"Snowy rock", true, 3, ""},                              // 28
    {"Round cobbles", true, 3, "stone-round-cobbles"},        // 29
    {"Flat slabs", true, 3, "stone-flat-slabs"},              // 30
    {"Mossy stone", true, 3, "stone-mossy-small"},            // 31
    {"Flint shards", true, 3, "stone-flint-shards"},          // 32
    {"Split boulder", true, 3, "stone-split-boulder"},        // 33
    {"Red sandstone", true, 3, "stone-red-sandstone"},        // 34
    {"Speckled granite", true, 3, "stone-speckled-granite"},  // 35
    {"River stone", true, 3, "stone-river-smooth"},           // 36
    {"Lichen rock", true, 3, "stone-orange-lichen"},          // 37
    {"Stone pile", true, 3, "stone-cairn-pile"},              // 38
    {"Pointed crag", true, 3, "stone-pointed-crag"},          // 39
    {"Volcanic rock", true, 3, "stone-volcanic-dark"},        // 40
};

const std::vector<SurfacePropSpec>& surface_table() {
    static const std::vector<SurfacePropSpec> rows = {
        {"surf_berry_bush",
         "Bramble berries",
         {{B::Twig, 1}, {B::Leaves, 1}},
         44.0f,
         0.7f,
         3,
         0,
         0,
         0},                                                                                         // 41
        {"surf_blueberry_shrub", "Blueberry shrub", {{B::Leaves, 1}}, 40.0f, 0.5f, 2, 0, 0, 0},      // 42
        {"surf_hazel_bush", "Hazel bush", {{B::Twig, 2}, {B::Leaves, 1}}, 52.0f, 0.9f, 0, 0, 0, 0},  // 43
        {"surf_holly_bush", "Holly bush", {{B::Twig, 1}, {B::Leaves, 1}}, 52.0f, 0.9f, 0, 0, 0, 0},  // 44
        {"surf_juniper_shrub", "Juniper", {{B::Twig, 1}, {B::Leaves, 1}}, 44.0f, 0.7f, 0, 0, 0, 0},  // 45
        {"surf_gorse_bush", "Gorse", {{B::Twig, 1}, {B::Leaves, 1}}, 44.0f, 0.7f, 0, 0, 0, 0},       // 46
        {"surf_autumn_shrub_red",
         "Crimson shrub",
         {{B::Twig, 1}, {B::GoldLeaves, 1}},
         44.0f,
         0.7f,
         0,
         0,
         0,
         0},  // 47
        {"surf_autumn_shrub_gold",
         "Golden shrub",
         {{B::GoldTwig, 1}, {B::GoldLeaves, 1}},
         44.0f,
         0.7f,
         0,
         0,
         0,
         0},                                                                                         // 48
        {"surf_small_bush", "Small bush", {{B::Twig, 1}, {B::Leaves, 1}}, 40.0f, 0.5f, 0, 0, 0, 0},  // 49
        {"surf_boxwood_shrub",
         "Wild boxwood",
         {{B::Twig, 1}, {B::Leaves, 1}},
         44.0f,
         0.6f,
         0,
         0,
         0,
         0},                                                                                            // 50
        {"surf_sapling_oak", "Oak sapling", {{B::Twig, 2}}, 50.0f, 0.5f, 0, 0, 0, 0},                   // 51
        {"surf_sapling_spruce", "Spruce sapling", {{B::Twig, 2}}, 50.0f, 0.5f, 0, 0, 0, 0},             // 52
        {"surf_sapling_birch", "Birch sapling", {{B::Twig, 2}}, 50.0f, 0.5f, 0, 0, 0, 0},               // 53
        {"surf_swamp_shrub", "Swamp shrub", {{B::Twig, 1}, {B::Leaves, 1}}, 44.0f, 0.6f, 0, 0, 0, 0},   // 54
        {"surf_fern_large", "Ostrich fern", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},                 // 55
        {"surf_fern_bracken", "Bracken", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},                    // 56
        {"surf_moss_mound", "Moss cushion", {{B::Moss, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},                   // 57
        {"surf_mushroom_ring", "Mushroom ring", {}, 32.0f, 0.3f, 1, 1, 0, 0},                           // 58
        {"surf_chanterelles", "Chanterelles", {}, 30.0f, 0.3f, 2, 1, 0, 0},                             // 59
        {"surf_red_toadstools", "Fly agarics", {}, 32.0f, 0.3f, 0, 1, 0, 0},                            // 60
        {"surf_bracket_log", "Log with bracket fungi", {{B::Log, 2}}, 56.0f, 2.0f, 0, 2, 1, 0},         // 61
        {"surf_mossy_log", "Mossy fallen log", {{B::Log, 2}, {B::Moss, 1}}, 66.0f, 2.6f, 0, 2, 1, 0},   // 62
        {"surf_birch_log", "Fallen birch", {{B::Birch, 2}}, 62.0f, 2.2f, 0, 2, 1, 0},                   // 63
        {"surf_rotting_stump", "Rotting stump", {{B::Log, 1}, {B::Moss, 1}}, 56.0f, 2.0f, 0, 2, 1, 0},  // 64
        {"surf_dead_branch", "Dead branch", {{B::Branch, 1}, {B::Twig, 1}}, 44.0f, 0.7f, 0, 2, 0, 0},   // 65
        {"surf_leaf_pile_red", "Red leaf pile", {{B::GoldLeaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},         // 66
        {"surf_pine_cones", "Pine cones", {{B::Twig, 1}}, 28.0f, 0.3f, 0, 1, 0, 0},                     // 67
        {"surf_wild_strawberries", "Wild strawberries", {{B::Leaves, 1}}, 32.0f, 0.3f, 2, 1, 0, 0},     // 68
        {"surf_lupins", "Lupins", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},                           // 69
        {"surf_thistles", "Thistles", {{B::Leaves, 1}}, 32.0f, 0.4f, 0, 1, 0, 0},                       // 70
        {"surf_cattails", "Cattails", {{B::Leaves, 1}}, 38.0f, 0.4f, 0, 1, 0, 0},                       // 71
        {"surf_lily_pads", "Lily pads", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 1},                     // 72
        {"surf_marsh_marigold", "Marsh marigolds", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},          // 73
        {"surf_horsetails", "Horsetails", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},                   // 74
        {"surf_cactus_tall", "Saguaro", {{B::Leaves, 1}}, 70.0f, 1.6f, 0, 0, 1, 0},                     // 75
        {"surf_cactus_barrel", "Barrel cactus", {{B::Leaves, 1}}, 44.0f, 0.8f, 1, 0, 0, 0},             // 76
        {"surf_prickly_pear", "Prickly pear", {{B::Leaves, 1}}, 44.0f, 0.9f, 2, 0, 0, 0},               // 77
        {"surf_agave", "Agave", {{B::Leaves, 1}}, 44.0f, 0.9f, 0, 0, 0, 0},                             // 78
        {"surf_dead_bush", "Dead bush", {{B::Twig, 2}}, 44.0f, 0.4f, 0, 0, 0, 0},                       // 79
        {"surf_animal_skull", "Bleached skull", {{B::Calcite, 1}}, 40.0f, 0.8f, 0, 3, 0, 0},            // 80
        {"surf_dry_shrub", "Sagebrush", {{B::Twig, 2}}, 44.0f, 0.5f, 0, 0, 0, 0},                       // 81
        {"surf_tumbleweed", "Tumbleweed", {{B::Twig, 2}}, 44.0f, 0.3f, 0, 0, 0, 0},                     // 82
        {"surf_desert_rocks", "Desert rocks", {{B::RedSandstone, 2}}, 56.0f, 1.6f, 0, 3, 1, 0},         // 83
        {"surf_snow_bush", "Snowy bush", {{B::Twig, 1}, {B::Snow, 1}}, 44.0f, 0.7f, 0, 0, 0, 0},        // 84
        {"surf_snow_rocks",
         "Snow-capped rocks",
         {{B::Stone, 2}, {B::Snow, 1}},
         60.0f,
         1.8f,
         0,
         3,
         1,
         0},                                                                                       // 85
        {"surf_ice_chunks", "Ice chunks", {{B::PackedIce, 2}}, 56.0f, 1.4f, 0, 3, 1, 0},           // 86
        {"surf_frozen_shrub", "Frosted shrub", {{B::Twig, 2}}, 44.0f, 0.5f, 0, 0, 0, 0},           // 87
        {"surf_arctic_moss", "Tundra lichen", {{B::Moss, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},            // 88
        {"surf_driftwood_pile", "Driftwood pile", {{B::Driftwood, 2}}, 56.0f, 1.4f, 0, 2, 0, 0},   // 89
        {"surf_conch_shells", "Shells and starfish", {{B::Calcite, 1}}, 30.0f, 0.3f, 0, 3, 0, 0},  // 90
        {"surf_beach_grass", "Dune grass", {{B::Leaves, 1}}, 32.0f, 0.3f, 0, 1, 0, 0},             // 91
        {"surf_beehive_stump",
         "Beehive stump",
         {{B::Log, 1}, {B::Wicker, 1}},
         56.0f,
         2.0f,
         3,
         2,
         1,
         0},                                                                         // 92
        {"surf_anthill", "Anthill", {{B::CoarseDirt, 1}}, 32.0f, 0.8f, 0, 1, 0, 0},  // 93
        {"surf_bird_nest", "Fallen nest", {{B::Twig, 2}}, 40.0f, 0.5f, 1, 2, 0, 0},  // 94
    };
    return rows;
}

}  // namespace

std::optional<SurfacePropSpec> surface_prop_spec(uint16_t kind) {
    if (kind < 41 || kind >= kGroundPropKinds) return std::nullopt;
    return surface_table()[kind - 41u];
}

std::string_view ground_prop_name(uint16_t kind) {
    if (kind < 41) return kLoose[kind].name;
    if (kind < kGroundPropKinds) return surface_table()[kind - 41u].name;
    return {};
}

bool ground_prop_is_rock(uint16_t kind) {
    if (kind < 41) return kLoose[kind].rock;
    const auto spec = surface_prop_spec(kind);
    return spec && spec->cover == 3;
}

uint8_t ground_prop_thinning_mask(uint16_t kind) {
    if (kind < 41) return kLoose[kind].mask;
    const auto spec = surface_prop_spec(kind);
    if (!spec) return 3;
    if (spec->cover >= 2) return 3;
    static constexpr uint8_t kLowPlants[11] = {3, 3, 3, 3, 1, 1, 1, 1, 1, 3, 3};  // kinds 57..67
    if (kind >= 57 && kind <= 67) return kLowPlants[kind - 57];
    return 1;
}

std::string_view stone_model_name(uint16_t kind) {
    return kind < 41 ? kLoose[kind].model : std::string_view{};
}

uint16_t stone_shape(uint16_t kind) {
    if (kind <= 28) return static_cast<uint16_t>(3346 + kind);
    if (kind >= 41) return static_cast<uint16_t>(3334 + kind);
    const models::AnimatedModel& model = models::animated_model(stone_model_name(kind));
    const auto id = model.bones.empty() ? std::nullopt : models::bone_shape_id(model, 0);
    if (!id) mf::panic("stone mesh");
    return *id;
}

const std::array<GroundPropSize, kGroundPropKinds>& ground_prop_sizes() {
    static const std::array<GroundPropSize, kGroundPropKinds> table = [] {
        std::array<GroundPropSize, kGroundPropKinds> t{};
        for (uint16_t kind = 0; kind < kGroundPropKinds; ++kind) {
            const models::OrganicShape& mesh = models::shape_atlas().shapes.at(stone_shape(kind) - 1u);
            if (mesh.vertex_count() == 0) {
                const float big = std::numeric_limits<float>::max();
                t[kind] = {big, big, -big};
                continue;
            }
            float min_x = std::numeric_limits<float>::max(), max_x = -min_x;
            float min_z = min_x, max_z = -min_x, top = -min_x;
            for (size_t vi = 0; vi < mesh.vertex_count(); ++vi) {
                const std::array<float, 3>& pos = mesh.place(vi);
                min_x = std::min(min_x, pos[0]);
                max_x = std::max(max_x, pos[0]);
                min_z = std::min(min_z, pos[2]);
                max_z = std::max(max_z, pos[2]);
                top = std::max(top, pos[1]);
            }
            t[kind] = {std::max(std::fabs(min_x), std::fabs(max_x)),
                       std::max(std::fabs(min_z), std::fabs(max_z)), top};
        }
        return t;
    }();
    return table;
}

}  // namespace mf::world
