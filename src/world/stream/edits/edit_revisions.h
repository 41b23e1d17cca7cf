#pragma once
// The edit revisions of chunk columns: a value that changes whenever blocks of the column are
// edited, so that callers can cache what they read of the blocks there.
#include <cstdint>

#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// The world's revision base: the stamp of its last wholesale replacement of the edits, or, before
// any, the stamp the world was made with, so that two worlds never share a revision.
uint64_t revision_base(const World& world);
// The revision base plus the edit count of the cell's chunk column.
uint64_t chunk_edit_revision(const World& world, const BlockPos& cell);
// One value for every chunk column from `min`'s column to `max`'s, inclusive: the revision base
// when none of them has an edit, and a different value whenever one of their edit counts changes.
uint64_t rect_edit_revision(const World& world, const BlockPos& min, const BlockPos& max);

}  // namespace mf::world
