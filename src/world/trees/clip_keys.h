#pragma once
// One key of an animation channel as the animated model archive writes it: a list of eight
// numbers (time, mode, arrive x y z, leave x y z) or the short form of five, whose leave repeats
// its arrive.
#include <array>
#include <span>

#include "base/error.h"

namespace mf::world {

struct ClipKey {
    float time = 0.0f;
    float mode = 0.0f;
    std::array<float, 3> arrive{};
    std::array<float, 3> leave{};

    bool operator==(const ClipKey&) const = default;
};

// The key of a list of numbers; any count but 5 and 8 fails with "a key has N numbers".
Result<ClipKey> clip_key_from_numbers(std::span<const float> numbers);

}  // namespace mf::world
