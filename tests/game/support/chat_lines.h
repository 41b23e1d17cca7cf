#pragma once
// Whether a chat line (its message key or its text) was said in the events of a step, and a
// translator that says every message as its key while a test runs.
#include <algorithm>
#include <string>
#include <string_view>

#include "game/core/events.h"
#include "game/records/text.h"

namespace mf::game {

struct KeysOnly {
    KeysOnly() {
        set_translator([](std::string_view key) { return std::string(key); });
    }
    ~KeysOnly() { set_translator(nullptr); }
    KeysOnly(const KeysOnly&) = delete;
    KeysOnly& operator=(const KeysOnly&) = delete;
};

inline bool said(const Events& e, std::string_view key) {
    return std::find(e.chat.begin(), e.chat.end(), key) != e.chat.end();
}

}  // namespace mf::game
