#pragma once
// One key of an animation channel as the animated model archive writes it: a list of eight
// numbers (time, mode, arrive x y z, leave x y z) or the short form of five, whose leave repeats
// its arrive.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::models {

struct ClipKey {
    float time = 0.0f;
    float mode = 0.0f;  // how the sampler interpolates from this key
    std::array<float, 3> arrive{};
    std::array<float, 3> leave{};

    bool operator==(const ClipKey&) const = default;
};

// The key of a list of numbers; any count but 5 and 8 fails with "a key has N numbers".
Result<ClipKey> clip_key_from_numbers(std::span<const float> numbers);

}  // namespace mf::models

namespace mf::base::json {
// Written as the eight numbers; read through `clip_key_from_numbers`.
// The writing side stays in this header: the model generator writes keys without linking the
// model library.
template <>
struct Codec<mf::models::ClipKey> {
    static std::array<float, 8> numbers_of(const mf::models::ClipKey& k) {
        return {k.time, k.mode, k.arrive[0], k.arrive[1], k.arrive[2], k.leave[0], k.leave[1], k.leave[2]};
    }
    static void write(Writer& w, const mf::models::ClipKey& k) {
        Codec<std::array<float, 8>>::write(w, numbers_of(k));
    }
    static Value to_value(const mf::models::ClipKey& k) {
        return Codec<std::array<float, 8>>::to_value(numbers_of(k));
    }
    static bool read(TextReader& r, mf::models::ClipKey& out);
    static bool from_value(TreeReader& t, Value& v, mf::models::ClipKey& out);
};
}  // namespace mf::base::json
