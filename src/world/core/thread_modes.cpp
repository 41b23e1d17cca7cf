#include "world/core/thread_modes.h"

namespace mf::world {
namespace {

// One bit per mode.
thread_local uint8_t t_modes = 0;

constexpr uint8_t bit_of(ThreadMode mode) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(mode));
}

}  // namespace

bool thread_mode(ThreadMode mode) {
    return (t_modes & bit_of(mode)) != 0;
}

ScopedThreadMode::ScopedThreadMode(ThreadMode mode) : mode_(mode), previous_(thread_mode(mode)) {
    t_modes |= bit_of(mode);
}

ScopedThreadMode::~ScopedThreadMode() {
    if (!previous_) t_modes &= static_cast<uint8_t>(~bit_of(mode_));
}

}  // namespace mf::world
