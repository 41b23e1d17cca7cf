#include "world/trees/clip_keys.h"

#include <fmt/format.h>

namespace mf::world {

Result<ClipKey> clip_key_from_numbers(std::span<const float> n) {
    if (n.size() == 8) return ClipKey{n[0], n[1], {n[2], n[3], n[4]}, {n[5], n[6], n[7]}};
    // The short form keeps the value continuous through the key.
    if (n.size() == 5) return ClipKey{n[0], n[1], {n[2], n[3], n[4]}, {n[2], n[3], n[4]}};
    return fail(fmt::format("a key has {} numbers", n.size()));
}

}  // namespace mf::world
