#pragma once
// A gun's rounds in the magazine and its chosen fire mode. Every gun remembers them while the
// game runs, and the player's save keeps them.
#include <cstdint>

#include "base/json.h"

namespace mf::game {

struct GunRounds {
    uint16_t rounds = 0;
    uint8_t mode_index = 0;
    friend bool operator==(const GunRounds&, const GunRounds&) = default;
};

constexpr auto json_record(base::json::Tag<GunRounds>) {
    namespace j = base::json;
    return j::record<GunRounds>("GunRounds", j::field<&GunRounds::rounds>("rounds"),
                                j::field<&GunRounds::mode_index>("mode_index").or_default());
}

}  // namespace mf::game
