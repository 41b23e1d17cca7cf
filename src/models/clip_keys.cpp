#include "models/clip_keys.h"

#include <fmt/format.h>

namespace mf::models {

Result<ClipKey> clip_key_from_numbers(std::span<const float> n) {
    if (n.size() == 8) return ClipKey{n[0], n[1], {n[2], n[3], n[4]}, {n[5], n[6], n[7]}};
    // The short form keeps the value continuous through the key.
    if (n.size() == 5) return ClipKey{n[0], n[1], {n[2], n[3], n[4]}, {n[2], n[3], n[4]}};
    return fail(fmt::format("a key has {} numbers", n.size()));
}

}  // namespace mf::models

namespace mf::base::json {
bool Codec<mf::models::ClipKey>::read(TextReader& r, mf::models::ClipKey& out) {
    std::vector<float> n;
    if (!Codec<std::vector<float>>::read(r, n)) return false;
    auto key = mf::models::clip_key_from_numbers(n);
    if (!key) return r.fail_here(key.error().message());
    out = *key;
    return true;
}

bool Codec<mf::models::ClipKey>::from_value(TreeReader& t, Value& v, mf::models::ClipKey& out) {
    std::vector<float> n;
    if (!Codec<std::vector<float>>::from_value(t, v, n)) return false;
    auto key = mf::models::clip_key_from_numbers(n);
    if (!key) return t.fail(key.error().message());
    out = *key;
    return true;
}

}  // namespace mf::base::json
