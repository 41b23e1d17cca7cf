#include "world/core/switches.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/switches.h"
#include "base/text.h"

namespace mf::world {
namespace {

std::atomic<uint8_t>& lod_slot() {
    static std::atomic<uint8_t> slot{tree_lod_from(base::switch_value(base::Switch::TreeLod))};
    return slot;
}

}  // namespace

std::optional<uint32_t> parse_unsigned_switch(std::string_view text) {
    return base::parse_unsigned_decimal(text);
}

uint8_t tree_lod_from(std::optional<std::string_view> value) {
    if (!value) return 255;
    const auto n = parse_unsigned_switch(base::trim_blank(*value));
    if (!n) return 255;
    return static_cast<uint8_t>(std::min<uint32_t>(*n, 3));
}

float tree_ao_from(std::optional<std::string_view> value) {
    constexpr float fallback = 0.55f;
    if (!value) return fallback;
    const std::string text(base::trim_blank(*value));
    if (text.empty()) return fallback;
    // strtof also takes hexadecimal text, which is no decimal number.
    if (text.find_first_of("xX") != std::string::npos) return fallback;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return fallback;
    return v;
}

bool tree_detail_from(std::optional<std::string_view> value) {
    return !(value && base::trim_blank(*value) == "0");
}

uint8_t tree_lod_override() {
    return lod_slot().load(std::memory_order_relaxed);
}

void set_tree_lod_override(uint8_t level) {
    lod_slot().store(level, std::memory_order_relaxed);
}

float tree_ao_strength() {
    static const float strength = tree_ao_from(base::switch_value(base::Switch::TreeAo));
    return strength;
}

bool tree_detail_enabled() {
    static const bool on = tree_detail_from(base::switch_value(base::Switch::TreeDetail));
    return on;
}

}  // namespace mf::world
