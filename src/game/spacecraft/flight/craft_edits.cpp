#include "game/spacecraft/flight/craft_edits.h"

#include <algorithm>
#include <utility>

#include "world/stream/edits/edit_hints.h"
#include "world/stream/edits/game_edits.h"

namespace mf::game {
namespace {

constexpr auto kEditBudget = std::chrono::microseconds(1500);
constexpr size_t kEditsBetweenClockReads = 64;

}  // namespace

void apply_craft_edits(CraftEdits& edits, world::World& world, const EditClock& clock) {
    for (const CraftEdit& e : std::exchange(edits.now, {}))
        world::set_block_by_game(world, e.cell, e.block);
    if (edits.waiting.empty()) return;
    if (edits.waiting.size() > edits.hinted) {
        std::vector<world::BlockPos> cells;
        cells.reserve(edits.waiting.size() - edits.hinted);
        for (size_t i = edits.hinted; i < edits.waiting.size(); ++i)
            cells.push_back(edits.waiting[i].cell);
        world::start_edit_hints(world, std::move(cells));
        edits.hinted = edits.waiting.size();
    }
    if (!world::poll_edit_hints(world)) return;
    const auto now = [&clock] { return clock ? clock() : std::chrono::steady_clock::now(); };
    const auto start = now();
    size_t applied = 0;
    for (; applied < edits.waiting.size(); ++applied) {
        if (applied % kEditsBetweenClockReads == 0 && now() - start >= kEditBudget) break;
        world::set_block_by_game(world, edits.waiting[applied].cell, edits.waiting[applied].block);
    }
    edits.waiting.erase(edits.waiting.begin(), edits.waiting.begin() + static_cast<std::ptrdiff_t>(applied));
    edits.hinted -= std::min<uint64_t>(edits.hinted, applied);
    if (edits.waiting.empty()) world::clear_edit_hints(world);
}

}  // namespace mf::game
