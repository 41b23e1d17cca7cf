#include "world/stream/edits/edit_hints.h"

#include <absl/container/flat_hash_set.h>

#include <utility>

#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {

std::vector<EditHint> generated_edit_hints(uint64_t seed, WorldKind kind, ForestGenerator forest,
                                           std::span<const BlockPos> cells) {
    std::vector<EditHint> answer;
    answer.reserve(cells.size() * 3);
    absl::flat_hash_set<BlockPos> handled;
    for (const BlockPos& cell : cells) {
        for (const int32_t dy : {0, -1, 1}) {
            const BlockPos c{cell.x, cell.y + dy, cell.z};
            if (!handled.insert(c).second) continue;
            answer.push_back(
                {c, generated_cell_block(seed, kind, forest, c), generated_form_code(seed, kind, forest, c)});
        }
    }
    return answer;
}

void start_edit_hints(World& world, std::vector<BlockPos> cells) {
    WorldState& ws = state_of(world);
    auto [tx, rx] = base::bounded<std::vector<EditHint>>(1);
    auto thread = spawn_named(
        "morrowfen-edit-hints",
        [tx = std::move(tx), cells = std::move(cells), seed = ws.seed, kind = ws.kind,
         forest = ws.forest]() mutable {
            // A world closed meanwhile has dropped the receiving end: the answer is not needed.
            (void)tx.try_send(generated_edit_hints(seed, kind, forest, cells));
        },
        SpawnOptions{.below_normal_priority = true});
    if (!thread) return;
    ws.edit_hint_jobs.push_back({std::move(rx), std::move(*thread)});
}

bool poll_edit_hints(World& world) {
    WorldState& ws = state_of(world);
    std::vector<EditHintJob> kept;
    for (EditHintJob& job : ws.edit_hint_jobs) {
        auto message = job.answer.try_recv();
        if (!message && message.error() != base::RecvError::Disconnected) {
            kept.push_back(std::move(job));
            continue;
        }
        if (message)
            for (const EditHint& h : *message)
                ws.edit_hints.insert_or_assign(h.cell, std::pair{h.block, h.form});
        (void)job.thread.join();
    }
    ws.edit_hint_jobs = std::move(kept);
    return ws.edit_hint_jobs.empty();
}

void clear_edit_hints(World& world) {
    state_of(world).edit_hints.clear();
}

std::optional<std::pair<Block, uint8_t>> edit_hint_at(const World& world, const BlockPos& cell) {
    const auto& hints = state_of(world).edit_hints;
    const auto h = hints.find(cell);
    if (h == hints.end()) return std::nullopt;
    return h->second;
}

}  // namespace mf::world
