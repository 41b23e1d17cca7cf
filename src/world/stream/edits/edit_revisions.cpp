#include "world/stream/edits/edit_revisions.h"

#include <bit>

#include "base/hash.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// The stamp a world is made with sits in the top 24 bits of its edit revision; edits add to the
// bits below.
constexpr uint64_t kStampMask = ~((uint64_t{1} << 40) - 1);

uint64_t column_mix(int32_t cx, int32_t cz, uint64_t count) {
    return base::splitmix64((static_cast<uint64_t>(static_cast<uint32_t>(cx)) |
                             static_cast<uint64_t>(static_cast<uint32_t>(cz)) << 32) ^
                            count * 0x9e3779b97f4a7c15ull);
}

}  // namespace

uint64_t revision_base(const World& world) {
    const WorldState& s = state_of(world);
    return s.edit_epoch != 0 ? s.edit_epoch : s.edit_revision & kStampMask;
}

uint64_t chunk_edit_revision(const World& world, const BlockPos& cell) {
    const WorldState& s = state_of(world);
    const auto found = s.edit_counts.find(chunk_key_of(cell));
    return revision_base(world) + (found == s.edit_counts.end() ? 0 : found->second);
}

uint64_t rect_edit_revision(const World& world, const BlockPos& min, const BlockPos& max) {
    const WorldState& s = state_of(world);
    const ChunkKey lo = chunk_key_of(min), hi = chunk_key_of(max);
    uint64_t sum = 0;
    if (lo.cx <= hi.cx && lo.cz <= hi.cz) {
        const uint64_t columns = static_cast<uint64_t>(static_cast<int64_t>(hi.cx) - lo.cx + 1) *
                                 static_cast<uint64_t>(static_cast<int64_t>(hi.cz) - lo.cz + 1);
        if (s.edit_counts.size() < columns) {
            for (const auto& [key, n] : s.edit_counts)
                if (n != 0 && key.cx >= lo.cx && key.cx <= hi.cx && key.cz >= lo.cz && key.cz <= hi.cz)
                    sum += column_mix(key.cx, key.cz, n);
        } else {
            for (int64_t cz = lo.cz; cz <= hi.cz; ++cz)
                for (int64_t cx = lo.cx; cx <= hi.cx; ++cx) {
                    const auto found =
                        s.edit_counts.find(ChunkKey{static_cast<int32_t>(cx), static_cast<int32_t>(cz)});
                    if (found != s.edit_counts.end() && found->second != 0)
                        sum += column_mix(static_cast<int32_t>(cx), static_cast<int32_t>(cz), found->second);
                }
        }
    }
    return revision_base(world) ^ std::rotl(sum, 17);
}

}  // namespace mf::world
