#pragma once
// The arsenal shape table: each melee arsenal weapon's own shape, found by the weapon's id among
// the named bones of the animated models "arsenal-0" to "arsenal-9".
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "models/animated.h"

namespace mf::models {

struct ArsenalShape {
    uint16_t shape = 0;     // global shape id
    uint32_t material = 0;  // the model's material
    bool operator==(const ArsenalShape&) const = default;
};
using ArsenalShapeMap = absl::flat_hash_map<std::string, ArsenalShape>;

// From a model list: every model whose id starts with "arsenal-", every bone
// of it that carries a shape, by the bone's name; the first of a name is kept.
ArsenalShapeMap arsenal_shape_map(std::span<const Model> models);
// The table of the animated archive, built on first use.
const ArsenalShapeMap& arsenal_shapes();
// A weapon's entry, or none.
std::optional<ArsenalShape> arsenal_shape(std::string_view id);

}  // namespace mf::models
