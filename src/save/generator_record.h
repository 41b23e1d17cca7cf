#pragma once
// The saved form of a world's kind. The type belongs to the terrain generator; its file form is
// given here (the generator options' and the forest generator's stand beside their types).

#include "base/json.h"
#include "world/seeds/options_json.h"
#include "world/seeds/world_kind.h"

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
