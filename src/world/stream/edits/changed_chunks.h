#pragma once
// The process-wide list of chunk columns whose blocks changed, noted by every block write and
// taken whole by the weather map. At most 4096 keys; a key already listed is not added again.
#include <vector>

#include "world/core/pos.h"

namespace mf::world {

inline constexpr std::size_t kChangedChunksCap = 4096;

void note_changed_chunk(const BlockPos& pos);
// Every noted key in the order noted; the list is left empty.
std::vector<ChunkKey> take_changed_chunks();

}  // namespace mf::world
