#include "world/stream/feeds/cell_feeds.h"

#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "world/core/smooth_mode.h"
#include "world/stream/streaming/streaming.h"

namespace mf::world {

CellKey cell_of_block(int32_t bx, int32_t bz, int32_t size) {
    return CellKey{base::floor_div(bx, size), base::floor_div(bz, size)};
}

CellKey cell_of_position(float x, float z, int32_t size) {
    return cell_of_block(base::floor_to<int32_t>(x), base::floor_to<int32_t>(z), size);
}

unsigned cell_pool_width(unsigned processors) {
    return std::min(4u, std::max(1u, processors / 4));
}

CellPassEnv process_cell_pass_env() {
    return CellPassEnv{fluids_enabled(), fast_motion(), {}};
}

uint32_t cell_turn(CellKey key) {
    const int64_t v = 13 * static_cast<int64_t>(key.z) + 7 * static_cast<int64_t>(key.x);
    return static_cast<uint32_t>(((v % 6) + 6) % 6);
}

FeedChecks feed_checks_in(bool smooth, bool changed, uint32_t passes, bool fast, uint32_t phase,
                          FastChecks mode) {
    const uint32_t turn = passes % 6;
    const bool spread = fast && mode == FastChecks::Spread;
    if (spread && smooth) return FeedChecks{false, true, turn, turn == phase};
    if ((changed && !spread) || turn == phase) return FeedChecks{true, false, turn, true};
    return FeedChecks{false, false, turn, false};
}

FeedChecks feed_checks(bool changed, uint32_t passes, bool fast, uint32_t phase, FastChecks mode) {
    return feed_checks_in(fluids_enabled(), changed, passes, fast, phase, mode);
}

namespace detail {

void note_cell_worker_lost() {
    base::log("[streaming] a decoration cell worker failed; starting a new one");
}

unsigned processor_count() {
    return std::thread::hardware_concurrency();
}

}  // namespace detail
}  // namespace mf::world
