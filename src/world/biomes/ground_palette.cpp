#include "world/biomes/ground_palette.h"

#include <initializer_list>

#include "world/climate/ext_biomes.h"

namespace mf::world {
namespace {

using Rows = std::vector<GroundPaletteRow>;
using K = BiomeKind;

Rows rows(std::initializer_list<GroundPaletteRow> list) {
    return Rows(list);
}

// Palettes of one fixed kind per biome, base count beside them.
struct Fixed {
    float base;
    Rows rows;
};

const Fixed* fixed_palette(BiomeKind kind) {
    static const Fixed savanna{1.6f,
                               rows({{1, 4}, {2, 3}, {23, 2}, {79, 4}, {81, 5}, {93, 2}, {5, 1}, {36, 2}})};
    static const Fixed jungle{
        4.2f, rows({{9, 6}, {10, 6}, {5, 3}, {6, 2}, {15, 3}, {12, 2}, {55, 4}, {61, 2}, {4, 2}})};
    static const Fixed tropical{1.9f, rows({{9, 4}, {10, 3}, {26, 2}, {27, 2}, {91, 3}, {1, 2}, {49, 2}})};
    static const Fixed mangrove{3.0f, rows({{25, 6}, {15, 4}, {71, 4}, {72, 3}, {54, 3}, {5, 2}, {74, 2}})};
    static const Fixed volcanic{1.8f, rows({{40, 6}, {2, 3}, {3, 2}, {39, 3}, {1, 2}, {23, 1}})};
    static const Fixed mushroom{3.0f, rows({{12, 6}, {13, 5}, {58, 3}, {60, 3}, {59, 2}, {4, 2}, {57, 2}})};
    static const Fixed cherry{2.8f, rows({{11, 6}, {9, 3}, {49, 3}, {69, 3}, {7, 1}, {31, 2}, {66, 2}})};
    static const Fixed birch{3.2f,
                             rows({{63, 4}, {53, 2}, {7, 2}, {10, 3}, {59, 2}, {9, 3}, {42, 2}, {36, 1}})};
    static const Fixed alpine{2.2f, rows({{11, 5}, {69, 4}, {35, 3}, {37, 2}, {1, 3}, {45, 2}, {17, 1}})};
    static const Fixed steppe{1.7f, rows({{70, 4}, {81, 4}, {1, 3}, {29, 2}, {23, 1}, {82, 2}, {93, 2}})};
    static const Fixed salt{0.7f, rows({{1, 3}, {23, 2}, {80, 2}, {32, 2}})};
    static const Fixed oasis{2.4f, rows({{25, 5}, {78, 3}, {77, 3}, {9, 3}, {71, 2}, {34, 2}})};
    static const Fixed dunes{0.6f, rows({{82, 4}, {80, 2}, {83, 2}, {91, 3}, {76, 2}})};
    switch (kind) {
        case K::Savanna:
            return &savanna;
        case K::Jungle:
            return &jungle;
        case K::Tropical:
            return &tropical;
        case K::Mangrove:
            return &mangrove;
        case K::Volcanic:
            return &volcanic;
        case K::Mushroom:
            return &mushroom;
        case K::Cherry:
            return &cherry;
        case K::BirchGrove:
            return &birch;
        case K::AlpineMeadow:
            return &alpine;
        case K::Steppe:
            return &steppe;
        case K::SaltFlats:
            return &salt;
        case K::Oasis:
            return &oasis;
        case K::DuneSea:
            return &dunes;
        default:
            return nullptr;
    }
}

// Biomes with a forest-floor palette and an open one.
struct Layered {
    float base;
    Rows forest;
    Rows open;
};

const Layered* layered_palette(BiomeKind kind) {
    static const Layered beach{1.7f, rows({{26, 5}, {5, 2}, {9, 2}, {27, 3}}),
                               rows({{0, 6}, {26, 5}, {27, 6}, {90, 4}, {89, 2}, {91, 4}, {36, 2}})};
    static const Layered river{1.7f, rows({{25, 6}, {5, 3}, {15, 2}, {10, 3}, {36, 3}}),
                               rows({{25, 7}, {36, 5}, {0, 3}, {71, 3}, {74, 2}, {73, 2}})};
    static const Layered plains{
        2.0f, rows({{7, 3}, {5, 2}, {9, 4}, {10, 2}, {41, 2}, {43, 2}}),
        rows({{11, 6}, {1, 3}, {49, 3}, {69, 2}, {68, 2}, {93, 1}, {29, 2}, {17, 1}})};
    static const Layered forest{3.6f,
                                rows({{5, 4},
                                      {6, 2},
                                      {7, 3},
                                      {8, 3},
                                      {14, 4},
                                      {15, 3},
                                      {12, 2},
                                      {10, 3},
                                      {62, 2},
                                      {64, 2},
                                      {59, 1},
                                      {24, 1},
                                      {94, 1}}),
                                rows({{9, 4}, {10, 3}, {7, 2}, {1, 3}, {4, 2}, {41, 2}, {43, 2}, {56, 2}})};
    static const Layered taiga{
        3.2f, rows({{5, 3}, {7, 3}, {8, 2}, {67, 5}, {57, 3}, {4, 3}, {52, 1}, {45, 2}, {62, 2}}),
        rows({{4, 3}, {1, 3}, {45, 3}, {42, 2}, {57, 2}, {31, 2}, {67, 2}})};
    static const Layered autumn{3.4f,
                                rows({{14, 6}, {66, 4}, {5, 3}, {7, 2}, {47, 3}, {48, 3}, {12, 2}, {60, 1}}),
                                rows({{47, 3}, {48, 3}, {66, 3}, {11, 2}, {1, 2}, {9, 2}})};
    static const Layered swamp{2.9f, rows({{6, 3}, {15, 4}, {54, 4}, {61, 2}, {13, 2}, {74, 3}}),
                               rows({{25, 5}, {71, 4}, {72, 4}, {73, 3}, {54, 3}, {74, 2}})};
    static const Layered desert{
        1.4f, rows({{79, 4}, {78, 3}, {77, 2}, {7, 1}}),
        rows({{75, 3}, {76, 3}, {77, 2}, {79, 4}, {80, 2}, {83, 3}, {82, 2}, {34, 2}})};
    static const Layered badlands{1.9f, rows({{79, 3}, {7, 2}, {81, 3}}),
                                  rows({{34, 5}, {83, 4}, {2, 3}, {79, 3}, {80, 1}, {39, 2}})};
    static const Layered crags{2.4f, rows({{4, 4}, {7, 2}, {16, 3}, {45, 2}}),
                               rows({{2, 5}, {3, 4}, {39, 4}, {33, 3}, {16, 3}, {38, 2}, {1, 3}})};
    static const Layered peaks{1.6f, rows({{28, 4}, {85, 3}, {84, 2}}),
                               rows({{28, 6}, {85, 4}, {86, 3}, {2, 2}, {39, 2}})};
    static const Layered tundra{1.7f, rows({{87, 3}, {84, 3}, {88, 3}, {28, 2}}),
                                rows({{88, 5}, {28, 3}, {86, 2}, {87, 2}, {23, 1}, {1, 2}})};
    static const Layered valley{2.3f, rows({{5, 3}, {7, 2}, {10, 4}, {15, 2}, {12, 2}, {55, 3}}),
                                rows({{11, 5}, {25, 2}, {36, 3}, {9, 3}, {68, 2}, {1, 2}})};
    switch (kind) {
        case K::Beach:
            return &beach;
        case K::River:
            return &river;
        case K::Plains:
            return &plains;
        case K::Forest:
            return &forest;
        case K::Taiga:
            return &taiga;
        case K::Autumn:
            return &autumn;
        case K::Swamp:
            return &swamp;
        case K::Desert:
            return &desert;
        case K::Badlands:
            return &badlands;
        case K::Crags:
            return &crags;
        case K::Peaks:
            return &peaks;
        case K::Tundra:
            return &tundra;
        case K::Valley:
            return &valley;
        default:
            return nullptr;
    }
}

// The forest floor shared by Classic and Ocean columns: 25 rows.
const Rows& shared_forest_floor() {
    static const Rows r =
        rows({{5, 4},  {6, 2},  {7, 3},  {8, 3},  {14, 4}, {15, 3}, {12, 2}, {10, 3}, {9, 3},
              {1, 2},  {4, 2},  {62, 2}, {64, 2}, {61, 1}, {59, 1}, {60, 1}, {56, 2}, {55, 2},
              {57, 2}, {67, 2}, {43, 1}, {44, 1}, {24, 1}, {94, 1}, {31, 1}});
    return r;
}

}  // namespace

std::optional<GroundPalette> ground_palette(Biome biome, float w, float u) {
    if (biome.kind == K::Ext) {
        const ExtendedBiome& e = extended_biome(biome.ext);
        GroundPalette p{(1.0f + 1.2f * w) * e.ground_prop_base, {}};
        for (const GroundPropWeight& r : e.ground_props)
            p.rows.push_back({r.kind, r.weight});
        return p;
    }
    if (const Fixed* f = fixed_palette(biome.kind))
        return GroundPalette{(1.0f + 1.2f * w) * f->base, f->rows};
    const bool forest_floor = w > 0.0f && w > u;
    if (const Layered* l = layered_palette(biome.kind)) {
        if (forest_floor) return GroundPalette{(1.0f + 2.4f * w) * l->base, l->forest};
        return GroundPalette{l->base, l->open};
    }
    if ((biome.kind == K::Classic || biome.kind == K::Ocean) && forest_floor)
        return GroundPalette{(1.0f + 2.4f * w) * 3.0f, shared_forest_floor()};
    return std::nullopt;
}

}  // namespace mf::world
