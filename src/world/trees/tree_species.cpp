#include "world/trees/tree_species.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/json.h"
#include "base/panic.h"
#include "base/switches.h"
#include "world/climate/biome.h"
#include "world/trees/tree_models.h"

namespace mf::world {

namespace {

struct SpeciesRow {
    std::string_view display_name;
    Block trunk;
    uint8_t twig;
};

constexpr uint8_t twig = block_id(Block::Twig);

// In species order; the ids are the tree model ids of the biome catalogues.
constexpr std::array<SpeciesRow, kTreeSpeciesCount> kSpeciesRows = {{
    {"Old oak", Block::Log, twig},
    {"Young oak", Block::Log, twig},
    {"Silver birch", Block::Birch, twig},
    {"Twin birch", Block::Birch, twig},
    {"Scots pine", Block::Log, twig},
    {"Norway spruce", Block::Log, twig},
    {"Young spruce", Block::Log, twig},
    {"Silver fir", Block::Log, twig},
    {"Weeping willow", Block::Log, twig},
    {"Beech", Block::Log, twig},
    {"Field maple", Block::Log, block_id(Block::GoldTwig)},
    {"Dead tree", Block::Log, kNoTwigBlock},
    {"Coconut palm", Block::Log, twig},
    {"Savanna acacia", Block::Log, twig},
    {"Rainforest giant", Block::Log, twig},
    {"Cherry blossom", Block::Log, twig},
    {"Baobab", Block::Log, twig},
    {"Red mangrove", Block::Log, twig},
    {"Snow-laden spruce", Block::Log, twig},
    {"Snow-covered fir", Block::Log, twig},
    {"Young snowy spruce", Block::Log, twig},
    {"Krummholz spruce", Block::Log, twig},
}};

}  // namespace

std::span<const TreeSpecies> tree_species() {
    static const std::array<TreeSpecies, kTreeSpeciesCount> table = [] {
        std::array<TreeSpecies, kTreeSpeciesCount> t;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const SpeciesRow& r = kSpeciesRows[i];
            t[i] = {tree_model_id(static_cast<uint8_t>(i)), r.display_name, block_id(r.trunk), r.twig};
        }
        return t;
    }();
    return table;
}

const TreeSpecies* tree_species_row(uint8_t model) {
    const auto table = tree_species();
    return model < table.size() ? &table[model] : nullptr;
}

const TreeDimensions& tree_dimensions(uint8_t species) {
    static const std::array<TreeDimensions, kTreeSpeciesCount> table = [] {
        std::array<TreeDimensions, kTreeSpeciesCount> t;
        for (std::size_t i = 0; i < t.size(); ++i) {
            // The model table's row: its physics values (the trunk clamped) and the radius and
            // height measured from the model itself.
            const TreeModel& row = tree_model(static_cast<uint8_t>(i));
            const Physics* p = find_tree_physics(tree_model_name(tree_model_id(static_cast<uint8_t>(i))));
            if (p == nullptr) panic(fmt::format("tree model data: no physics record for species {}", i));
            t[i] = {row.trunk_half,  row.trunk_height, row.crown_radius, p->stump,         row.leaf_radius,
                    row.leaf_bottom, row.leaf_top,     row.model_radius, row.model_height, row.model->height};
        }
        return t;
    }();
    if (species >= table.size()) panic(fmt::format("tree species {} is past the species table", species));
    return table[species];
}

TreeShapeBases tree_shape_bases(uint32_t k, uint32_t count) {
    // 16-bit arithmetic that wraps, as the ids are.
    const auto u16 = [](uint32_t v) { return static_cast<uint16_t>(v); };
    return {u16(kFirstTreeShapeId + 6 * k), u16(kFirstTreeShapeId + 6 * count + 12 * k),
            u16(kFirstTreeShapeId + 18 * count + 33 * k)};
}

bool tree_cut_value_enabled(const std::optional<std::string>& value) {
    if (!value || !base::json::valid_utf8(*value)) return true;
    constexpr std::string_view space = " \t\n\r\f\v";
    const std::string_view v = *value;
    const auto first = v.find_first_not_of(space);
    if (first == std::string_view::npos) return true;
    const auto last = v.find_last_not_of(space);
    return v.substr(first, last - first + 1) != "0";
}

bool tree_cut_enabled() {
    static const bool on = tree_cut_value_enabled(base::switch_value(base::Switch::TreeCut));
    return on;
}

}  // namespace mf::world
