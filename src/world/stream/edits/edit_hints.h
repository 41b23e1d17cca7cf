#pragma once
// Generated blocks for cells of chunks that are not loaded, worked out on a thread of their own so
// that a batch of far edits never makes the main thread generate terrain. The World keeps the
// answers in its hint map, which its block queries read for unloaded cells.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"
#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// One answer of a hint job: the cell's generated block and its generated form code (0 plain).
struct EditHint {
    BlockPos cell;
    Block block = Block::Air;
    uint8_t form = 0;
};

// A pending hint job: the receiving end of its thread's one message.
struct EditHintJob {
    base::Receiver<std::vector<EditHint>> answer;
    JoinHandle<void> thread;
};

// The hint thread's work: for each cell in order, the cell itself, the one below and the one
// above, each once per job.
std::vector<EditHint> generated_edit_hints(uint64_t seed, WorldKind kind, ForestGenerator forest,
                                           std::span<const BlockPos> cells);

// Starts one hint job for the cells (thread "morrowfen-edit-hints", below normal priority); when
// the thread cannot be started no job is added.
void start_edit_hints(World& world, std::vector<BlockPos> cells);
// Polls every pending job once without waiting, merges the answers that arrived (a later answer
// for a cell replaces an earlier one) and drops finished jobs; true when no job is left.
bool poll_edit_hints(World& world);
// Forgets every hint (the edits they served are all written).
void clear_edit_hints(World& world);
// The hint held for a cell: its generated block and form code, if any.
std::optional<std::pair<Block, uint8_t>> edit_hint_at(const World& world, const BlockPos& cell);

}  // namespace mf::world
