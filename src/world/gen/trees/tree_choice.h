#pragma once
// What grows at a tree candidate: the species by forest zone on Classic ground or from the
// biome's weighted list elsewhere, and, in the mountains of Biomes worlds, the tree line with the
// snow conifers and krummholz around it. Pure functions of the seed and the position.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "world/climate/biome.h"

namespace mf::world {

struct Column;

// Whether a candidate stands on wet ground: surface height below 6 or surface class 2.
bool wet_tree_ground(int32_t surface_height, uint8_t surface_class);

// The species (tree model row, below 22) of a candidate at (x, z) in forest zone `zone`
// (0 broadleaf, 1 conifer, 2 birch, 3 maple).
uint8_t pick_tree_species(uint64_t seed, int32_t x, int32_t z, uint8_t zone, int32_t surface_height,
                          uint8_t surface_class, Biome biome);

struct TreeLine {
    int32_t above = 0;  // surface height minus the tree line; negative below it
    float climate = 0.0f;
};

// This thread's tree line cells, keyed by (seed, x >> 3, z >> 3): the line's height (in `above`)
// and climate. A put into more than 16,384 cells empties them first.
std::optional<TreeLine> alpine_cache_get(uint64_t seed, int32_t cell_x, int32_t cell_z);
void alpine_cache_put(uint64_t seed, int32_t cell_x, int32_t cell_z, TreeLine value);
std::size_t alpine_cache_size();
// Empties the calling thread's tree-line cache and hands back its memory.
void clear_alpine_cache();

// The tree line at column (x, z) of a Biomes world, for the mountain biomes from surface height 11
// up; none elsewhere. Cached per thread and 8 × 8-block cell.
std::optional<TreeLine> tree_line_at(uint64_t seed, int32_t x, int32_t z, int32_t surface_height,
                                     Biome biome);

struct AlpineChoice {
    enum class Kind : uint8_t { NotAlpine, Alpine, NoTree };
    Kind kind = Kind::NotAlpine;
    float scale = 0.0f;
    std::string_view species;  // the slug, for Alpine
};

// Whether the column grows an alpine tree, no tree at all, or an ordinary one.
AlpineChoice alpine_tree_choice(uint64_t seed, int32_t x, int32_t z, const Column& column, uint64_t h);

}  // namespace mf::world
