#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "world/mesh/chunk_build.h"
#include "world/stream/cache/pregen.h"

namespace mf::world {
namespace {

std::vector<std::pair<int32_t, int32_t>> arrival_keys(std::vector<std::pair<int32_t, int32_t>> keys, float x,
                                                      float z) {
    std::vector<BuiltChunk> chunks(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        chunks[i].cx = keys[i].first;
        chunks[i].cz = keys[i].second;
    }
    order_arrival_chunks(chunks, x, z);
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const BuiltChunk& c : chunks)
        out.emplace_back(c.cx, c.cz);
    return out;
}

TEST(ArrivalOrder, NearestFirstThenChunkXThenZ) {
    using K = std::vector<std::pair<int32_t, int32_t>>;
    // Around the centre of chunk (0, 0): (0, 1) and (1, 0) lie equally far; x decides.
    EXPECT_EQ(arrival_keys({{1, 0}, {0, 1}, {0, 0}, {-1, -1}, {0, -1}}, 12.0f, 12.0f),
              (K{{0, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, -1}}));
    // Off centre the distance alone decides.
    EXPECT_EQ(arrival_keys({{0, 0}, {2, 0}, {1, 0}}, 60.0f, 12.0f), (K{{2, 0}, {1, 0}, {0, 0}}));
}

}  // namespace
}  // namespace mf::world
