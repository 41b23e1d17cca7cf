#pragma once
// Whether a chat line (its message key or its text) was said in the events of a step.
#include <algorithm>
#include <string_view>

#include "game/core/events.h"

namespace mf::game {

inline bool said(const Events& e, std::string_view key) {
    return std::find(e.chat.begin(), e.chat.end(), key) != e.chat.end();
}

}  // namespace mf::game
