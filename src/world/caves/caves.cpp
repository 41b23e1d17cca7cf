// Stand-in until the cave carver exists: lattice cells whose tunnel fields never come near
// zero (so nothing would be carved), an empty mask, uncarved terrain and no cave mouths.
#include "world/caves/caves.h"

#include "world/gen/terrain_block.h"

namespace mf::world {
namespace {

thread_local bool t_caves_off = false;

SharedCaveCell closed_cell() {
    static const SharedCaveCell cell = [] {
        auto c = std::make_shared<CaveCell>();
        for (CaveCellEntry& e : c->entries)
            e = {1.0f, 1.0f, 0.0f, 0.0f};
        return SharedCaveCell(std::move(c));
    }();
    return cell;
}

}  // namespace

SharedCaveCell cave_cell_closure(uint64_t, int32_t, int32_t) {
    return closed_cell();
}

void build_cave_mask(CaveColumn& record, int32_t, int32_t, int32_t) {
    record.densities = std::make_shared<const std::vector<float>>();
    record.carved = std::make_shared<const std::vector<uint8_t>>();
}

bool caves_off() {
    return t_caves_off;
}
void set_caves_off(bool off) {
    t_caves_off = off;
}

Block world_block_at(uint64_t seed, const Column& column, int32_t x, int32_t y, int32_t z) {
    return terrain_block_at(column, seed, x, y, z);
}

Block cave_block_override(const CaveColumn&, int32_t, int32_t, int32_t, Block base) {
    return base;
}

void apply_cave_mouths(uint64_t, int32_t, int32_t, Column&) {}

}  // namespace mf::world
