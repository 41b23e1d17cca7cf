#pragma once
// How many cues of a name the events of a step queued.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "game/core/events.h"

namespace mf::game {

inline size_t cues_named(const Events& events, std::string_view name) {
    return static_cast<size_t>(std::count_if(events.sounds.begin(), events.sounds.end(),
                                             [&](const SoundCue& c) { return c.name == name; }));
}

}  // namespace mf::game
