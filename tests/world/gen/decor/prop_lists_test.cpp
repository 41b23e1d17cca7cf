// Every prop list is a function of the seed and its tile or cell alone: the same on another thread
// (whose per-thread caches start empty) and after the shared flora tile cache has been emptied.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "world/biomes/flora_prop.h"
#include "world/gen/decor/cave_props.h"
#include "world/gen/decor/flora_placement.h"
#include "world/gen/decor/flora_tiles.h"
#include "world/gen/decor/ground_prop_placement.h"
#include "world/gen/waters/river_life.h"
#include "world/gen/waters/sea_decor.h"
#include "world/gen/waters/sea_life.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kPropListSeed = 12345;
// An Islands seed's flora tiles are empty and cheap: enough of them empty the shared cache.
constexpr uint64_t kCacheFillerSeed = kPropListSeed + 0x51;

// Asks for fresh filler tiles until the cache has been emptied once.
void empty_flora_tile_cache() {
    static int32_t next = 0;
    std::size_t largest = flora_tile_cache_size();
    for (int32_t i = 0; i < 2 * 4097; ++i) {
        (void)flora_props_in_tile(kCacheFillerSeed, next++, 7);
        const std::size_t n = flora_tile_cache_size();
        if (n < largest) return;
        largest = n;
    }
    ADD_FAILURE() << "the flora tile cache was never emptied";
}

// The lists of keys (from..to−1)² of one producer: some pieces, the same on another thread, and the
// same again once the tile cache has been emptied.
template <class F>
void check_square(const char* name, int32_t from, int32_t to, F lists) {
    SCOPED_TRACE(name);
    using List = decltype(lists(0, 0));
    const auto square = [=] {
        std::vector<List> out;
        for (int32_t z = from; z < to; ++z)
            for (int32_t x = from; x < to; ++x)
                out.push_back(lists(x, z));
        return out;
    };
    const std::vector<List> here = square();
    std::size_t pieces = 0;
    for (const List& l : here)
        pieces += l.size();
    EXPECT_GT(pieces, 0u) << "the square holds nothing";
    EXPECT_EQ(std::async(std::launch::async, square).get(), here);
    empty_flora_tile_cache();
    EXPECT_EQ(square(), here);
}

TEST(PropLists, SameOnAnotherThreadAndAfterTheTileCacheEmpties) {
    register_world_kind(kPropListSeed, WorldKind::Biomes);
    register_world_kind(kCacheFillerSeed, WorldKind::Islands);
    const uint64_t s = kPropListSeed;
    check_square("ground props", -12, 12, [s](int32_t x, int32_t z) { return place_ground_props(s, x, z); });
    check_square("cave props", -6, 6, [s](int32_t x, int32_t z) { return cave_props_of_cell(s, x, z); });
    check_square("flora tiles", -6, 6, [s](int32_t x, int32_t z) { return *flora_props_in_tile(s, x, z); });
    check_square("flora placement", -6, 6,
                 [s](int32_t x, int32_t z) { return generate_flora_tile(s, x, z); });
    check_square("sea decoration", 30, 50, [s](int32_t x, int32_t z) { return sea_decor_of_cell(s, x, z); });
    check_square("sea life", 36, 52, [s](int32_t x, int32_t z) { return sea_life_of_tile(s, x, z); });
    check_square("river life", -20, 20, [s](int32_t x, int32_t z) { return river_life_of_tile(s, x, z); });
}

// The shared cache holds thousands of tiles for as long as the view needs them: a tile keeps no
// room left by its list's growth or by the thinning of its ground cover.
TEST(PropLists, ACachedFloraTileKeepsNoSpareRoom) {
    register_world_kind(kPropListSeed, WorldKind::Biomes);
    std::size_t props = 0;
    for (int32_t x = -4; x < 4; ++x)
        for (int32_t z = -4; z < 4; ++z) {
            const FloraTileList tile = flora_props_in_tile(kPropListSeed, x, z);
            EXPECT_EQ(tile->capacity(), tile->size()) << x << " " << z;
            props += tile->size();
        }
    EXPECT_GT(props, 64u);
}

}  // namespace
}  // namespace mf::world
