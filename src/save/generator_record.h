#pragma once
// Saved forms of a world's generator options, its world kind and its forest generator. The
// types belong to the terrain generator; their file forms are given here.
#include <array>
#include <string_view>

#include "base/json.h"
#include "world/seeds/options_json.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ForestGenerator>) {
    return {"Legacy", "Grovemark", "Models"};
}

}  // namespace mf::world

// A world kind is "Islands", "Biomes", "Hell", "Moon", or {"Planet": "<planet id>"}.
namespace mf::base::json {
template <>
struct Codec<world::WorldKind> {
    static void write(Writer& w, world::WorldKind v);
    static Value to_value(world::WorldKind v);
    static bool read(TextReader& r, world::WorldKind& out);
    static bool from_value(TreeReader& t, Value& v, world::WorldKind& out);
};
}  // namespace mf::base::json
