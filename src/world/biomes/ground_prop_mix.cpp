#include "world/biomes/ground_prop_mix.h"

namespace mf::world {
namespace {

using K = BiomeKind;

// Kinds by number with their weights, in pick order.
constexpr GroundPropWeight kWoodlandFloor[] = {{41, 8}, {43, 9}, {44, 6}, {49, 9}, {50, 5}, {51, 6}, {53, 4},
                                               {55, 8}, {56, 6}, {57, 5}, {62, 5}, {63, 3}, {61, 3}, {64, 4},
                                               {65, 4}, {58, 4}, {59, 2}, {60, 3}, {68, 3}, {92, 1}, {93, 2},
                                               {94, 1}, {10, 3}, {6, 2},  {4, 2}};
constexpr GroundPropWeight kBeachOpen[] = {{0, 6},  {1, 2},  {2, 1},  {5, 1},  {26, 3}, {27, 4}, {23, 1},
                                           {36, 2}, {29, 1}, {32, 1}, {89, 3}, {90, 4}, {91, 5}};
constexpr GroundPropWeight kRiverOpen[] = {{0, 4},  {1, 2},  {4, 1},  {25, 6}, {15, 1}, {10, 1}, {36, 5},
                                           {29, 2}, {30, 1}, {31, 2}, {71, 5}, {74, 3}, {73, 2}, {72, 4}};
constexpr GroundPropWeight kPlainsOpen[] = {{1, 5},  {2, 2},  {0, 2},  {11, 7}, {9, 3},  {16, 2},
                                            {20, 1}, {21, 1}, {22, 2}, {18, 1}, {29, 2}, {35, 1},
                                            {37, 1}, {32, 1}, {41, 3}, {49, 4}, {46, 3}, {69, 4},
                                            {70, 4}, {68, 2}, {51, 2}, {93, 1}, {43, 1}, {56, 1}};
constexpr GroundPropWeight kForestOpen[] = {{5, 3},  {6, 2},  {7, 3},  {8, 4},  {4, 3},  {1, 1},  {3, 1},
                                            {9, 4},  {10, 5}, {12, 3}, {13, 1}, {14, 3}, {15, 2}, {18, 1},
                                            {19, 1}, {24, 1}, {31, 2}, {37, 1}, {41, 3}, {43, 3}, {44, 2},
                                            {49, 3}, {51, 2}, {53, 2}, {55, 3}, {56, 3}, {62, 2}, {63, 2},
                                            {65, 2}, {58, 1}, {60, 1}, {68, 2}, {93, 1}, {94, 1}};
constexpr GroundPropWeight kTaigaOpen[] = {
    {5, 3},  {6, 2},  {7, 3},  {8, 2},  {4, 4},  {3, 2},  {10, 5}, {12, 2}, {15, 2}, {37, 2}, {31, 2},
    {33, 1}, {52, 4}, {42, 4}, {45, 4}, {55, 2}, {67, 4}, {57, 3}, {62, 2}, {93, 1}, {59, 1}, {84, 1}};
constexpr GroundPropWeight kTaigaWoodlandFloor[] = {
    {55, 8}, {56, 4}, {52, 7}, {42, 9}, {45, 5}, {62, 5}, {64, 4}, {61, 2}, {65, 4}, {67, 6}, {57, 6},
    {58, 3}, {59, 3}, {60, 2}, {93, 2}, {6, 2},  {4, 3},  {10, 4}, {7, 2},  {15, 2}, {49, 2}};
constexpr GroundPropWeight kAutumnOpen[] = {{5, 2},  {7, 2},  {8, 3},  {14, 6}, {12, 3}, {13, 1}, {9, 2},
                                            {4, 2},  {10, 1}, {24, 1}, {19, 1}, {47, 4}, {48, 4}, {66, 5},
                                            {43, 2}, {53, 2}, {63, 2}, {56, 2}, {59, 1}, {41, 1}};
constexpr GroundPropWeight kAutumnWoodlandFloor[] = {
    {47, 9}, {48, 9}, {43, 6}, {51, 4}, {53, 3}, {66, 8}, {14, 6}, {62, 3}, {63, 3}, {61, 2},
    {64, 3}, {58, 4}, {59, 3}, {60, 3}, {56, 5}, {41, 3}, {65, 3}, {92, 1}, {94, 1}, {12, 2}};
constexpr GroundPropWeight kSwampOpen[] = {{25, 7}, {6, 2},  {5, 2},  {15, 3}, {12, 3}, {13, 1},
                                           {31, 2}, {4, 1},  {10, 2}, {23, 1}, {71, 6}, {72, 6},
                                           {54, 4}, {74, 3}, {73, 3}, {57, 2}, {61, 1}};
constexpr GroundPropWeight kSwampWoodlandFloor[] = {{54, 11}, {71, 6}, {74, 5}, {73, 4}, {55, 5}, {57, 6},
                                                    {62, 5},  {61, 3}, {64, 4}, {58, 3}, {60, 2}, {53, 2},
                                                    {25, 4},  {6, 2},  {15, 3}, {72, 3}, {49, 2}};
constexpr GroundPropWeight kDesertOpen[] = {{1, 2},  {2, 1},  {23, 2}, {16, 1}, {34, 2}, {32, 1},
                                            {21, 1}, {39, 1}, {75, 3}, {76, 4}, {77, 3}, {78, 3},
                                            {79, 4}, {80, 2}, {81, 2}, {82, 2}, {83, 2}};
constexpr GroundPropWeight kBadlandsOpen[] = {{34, 6}, {39, 2}, {3, 1},  {2, 2},  {23, 1},
                                              {16, 1}, {33, 1}, {81, 5}, {79, 4}, {82, 3},
                                              {83, 4}, {78, 2}, {76, 1}, {80, 1}, {45, 2}};
constexpr GroundPropWeight kCragsOpen[] = {{3, 5},  {2, 4},  {39, 4}, {33, 2}, {35, 2},
                                           {37, 2}, {38, 2}, {17, 1}, {4, 2},  {10, 1},
                                           {45, 4}, {46, 2}, {52, 1}, {70, 1}, {88, 1}};
constexpr GroundPropWeight kPeaksOpen[] = {{3, 4},  {2, 4},  {1, 2},  {28, 5}, {17, 1}, {23, 1}, {39, 3},
                                           {35, 1}, {33, 1}, {85, 4}, {86, 2}, {87, 1}, {84, 1}};
constexpr GroundPropWeight kTundraOpen[] = {{28, 5}, {3, 2},  {1, 2},  {17, 1}, {23, 1}, {39, 1}, {85, 4},
                                            {86, 3}, {84, 4}, {87, 4}, {88, 4}, {52, 1}, {45, 1}};
constexpr GroundPropWeight kValleyOpen[] = {{11, 6}, {36, 3}, {25, 2}, {4, 2},  {9, 3},  {10, 2}, {29, 1},
                                            {7, 1},  {30, 1}, {71, 3}, {73, 2}, {74, 2}, {41, 2}, {43, 2},
                                            {49, 2}, {69, 3}, {51, 1}, {55, 1}, {68, 1}, {72, 2}};
constexpr GroundPropWeight kSavanna[] = {{81, 5}, {78, 2}, {82, 1}, {70, 3}, {11, 2}, {1, 2},  {16, 2},
                                         {3, 1},  {93, 4}, {23, 1}, {80, 1}, {46, 3}, {79, 2}, {9, 2}};
constexpr GroundPropWeight kJungle[] = {{55, 9}, {10, 6}, {56, 4}, {57, 5}, {62, 5}, {61, 3}, {64, 3},
                                        {15, 5}, {6, 3},  {4, 3},  {12, 3}, {13, 1}, {54, 4}, {44, 3},
                                        {41, 3}, {74, 3}, {14, 3}, {94, 1}, {92, 1}};
constexpr GroundPropWeight kTropical[] = {{91, 6}, {90, 5}, {27, 4}, {89, 3}, {26, 2}, {0, 2},
                                          {78, 2}, {77, 1}, {49, 2}, {9, 2},  {55, 2}};
constexpr GroundPropWeight kMangrove[] = {{15, 8}, {25, 6}, {71, 4}, {62, 3}, {6, 2}, {54, 5},
                                          {74, 3}, {72, 4}, {57, 2}, {73, 1}, {26, 2}};
constexpr GroundPropWeight kVolcanic[] = {{39, 5}, {3, 4},  {33, 3}, {2, 4},  {1, 3}, {38, 2},
                                          {32, 3}, {79, 3}, {65, 1}, {23, 1}, {17, 1}};
constexpr GroundPropWeight kMushroom[] = {{13, 6}, {12, 7}, {58, 6}, {60, 6}, {59, 4},
                                          {57, 4}, {61, 3}, {64, 2}, {10, 2}};
constexpr GroundPropWeight kCherry[] = {{11, 8}, {69, 4}, {49, 3}, {50, 3}, {43, 2}, {51, 2}, {4, 2},
                                        {30, 1}, {68, 3}, {41, 2}, {10, 2}, {14, 2}, {92, 1}};
constexpr GroundPropWeight kBirchGrove[] = {{53, 5}, {63, 5}, {56, 5}, {10, 4}, {11, 3},
                                            {42, 4}, {57, 3}, {59, 2}, {60, 3}, {7, 2},
                                            {8, 2},  {4, 2},  {49, 3}, {93, 1}, {94, 1}};
constexpr GroundPropWeight kAlpineMeadow[] = {{11, 7}, {69, 5}, {88, 3}, {1, 3},  {2, 3}, {3, 2},
                                              {37, 3}, {17, 1}, {45, 3}, {42, 2}, {70, 2}};
constexpr GroundPropWeight kSteppe[] = {{81, 4}, {70, 5}, {82, 3}, {46, 3}, {1, 3},  {16, 2},
                                        {23, 1}, {93, 2}, {11, 2}, {45, 1}, {29, 2}, {17, 1}};
constexpr GroundPropWeight kSaltFlats[] = {{1, 2}, {16, 3}, {23, 2}, {80, 2}, {79, 2}, {32, 2}, {0, 2}};
constexpr GroundPropWeight kOasis[] = {{25, 6}, {71, 4}, {91, 4}, {78, 2}, {77, 2},
                                       {49, 3}, {9, 2},  {74, 2}, {72, 2}, {16, 1}};
constexpr GroundPropWeight kDuneSea[] = {{23, 2}, {80, 2}, {79, 3}, {82, 2}, {83, 1}, {76, 1}};

// A biome with one mix whatever its forest weight.
struct FixedMix {
    float base;
    std::span<const GroundPropWeight> mix;
};

std::optional<FixedMix> fixed_mix(BiomeKind kind) {
    switch (kind) {
        case K::Savanna:
            return FixedMix{1.6f, kSavanna};
        case K::Jungle:
            return FixedMix{4.2f, kJungle};
        case K::Tropical:
            return FixedMix{1.9f, kTropical};
        case K::Mangrove:
            return FixedMix{3.0f, kMangrove};
        case K::Volcanic:
            return FixedMix{1.8f, kVolcanic};
        case K::Mushroom:
            return FixedMix{3.0f, kMushroom};
        case K::Cherry:
            return FixedMix{2.8f, kCherry};
        case K::BirchGrove:
            return FixedMix{3.2f, kBirchGrove};
        case K::AlpineMeadow:
            return FixedMix{2.2f, kAlpineMeadow};
        case K::Steppe:
            return FixedMix{1.7f, kSteppe};
        case K::SaltFlats:
            return FixedMix{0.7f, kSaltFlats};
        case K::Oasis:
            return FixedMix{2.4f, kOasis};
        case K::DuneSea:
            return FixedMix{0.6f, kDuneSea};
        default:
            return std::nullopt;
    }
}

// A biome with an open mix and a woodland-floor mix.
struct LayeredMix {
    float base;
    std::span<const GroundPropWeight> open;
    std::span<const GroundPropWeight> woodland = kWoodlandFloor;
};

std::optional<LayeredMix> layered_mix(BiomeKind kind) {
    switch (kind) {
        case K::Beach:
            return LayeredMix{1.7f, kBeachOpen};
        case K::River:
            return LayeredMix{1.7f, kRiverOpen};
        case K::Plains:
            return LayeredMix{2.0f, kPlainsOpen};
        case K::Forest:
            return LayeredMix{3.6f, kForestOpen};
        case K::Taiga:
            return LayeredMix{3.2f, kTaigaOpen, kTaigaWoodlandFloor};
        case K::Autumn:
            return LayeredMix{3.4f, kAutumnOpen, kAutumnWoodlandFloor};
        case K::Swamp:
            return LayeredMix{2.9f, kSwampOpen, kSwampWoodlandFloor};
        case K::Desert:
            return LayeredMix{1.4f, kDesertOpen};
        case K::Badlands:
            return LayeredMix{1.9f, kBadlandsOpen};
        case K::Crags:
            return LayeredMix{2.4f, kCragsOpen};
        case K::Peaks:
            return LayeredMix{1.6f, kPeaksOpen};
        case K::Tundra:
            return LayeredMix{1.7f, kTundraOpen};
        case K::Valley:
            return LayeredMix{2.3f, kValleyOpen};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<GroundPropMix> ground_prop_mix(Biome biome, float w, float r) {
    if (biome.kind == K::Ext) {
        const ExtendedBiome& e = extended_biome(biome.ext);
        return GroundPropMix{(w * 1.2f + 1.0f) * e.ground_prop_base, e.ground_props};
    }
    if (const auto f = fixed_mix(biome.kind)) return GroundPropMix{(w * 1.2f + 1.0f) * f->base, f->mix};
    const bool woodland = w > 0.0f && w > r;
    if (const auto l = layered_mix(biome.kind)) {
        if (woodland) return GroundPropMix{(w * 2.4f + 1.0f) * l->base, l->woodland};
        return GroundPropMix{l->base, l->open};
    }
    if (woodland) return GroundPropMix{(w * 2.4f + 1.0f) * 3.0f, kWoodlandFloor};
    return std::nullopt;
}

}  // namespace mf::world
