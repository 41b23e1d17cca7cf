#include "models/shared/hull_water_masks.h"

#include <mutex>

namespace mf::models {
namespace {

std::mutex& block_mutex() {
    static std::mutex m;
    return m;
}

HullMaskBlock& block() {
    static HullMaskBlock b{};
    return b;
}

}  // namespace

void write_hull_masks(const HullMaskBlock& b) {
    const std::lock_guard lock(block_mutex());
    block() = b;
}

HullMaskBlock read_hull_masks() {
    const std::lock_guard lock(block_mutex());
    return block();
}

}  // namespace mf::models
