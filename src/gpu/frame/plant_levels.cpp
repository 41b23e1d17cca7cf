#include "gpu/frame/plant_levels.h"

#include <algorithm>
#include <cmath>

namespace mf::gpu {

namespace {

// The trees' band: a level first seen is the coarsest below a pixel; after that coarser only below
// kCoarser, finer only past kFiner.
constexpr float kFirstSight = 1.0f;
constexpr float kCoarser = 0.9012505f;
constexpr float kFiner = 1.1095694f;

// The coarsest level whose error is below `allowed` metres; strict, so a NaN allows none.
uint8_t coarsest_below(const std::array<float, 2>& errors, float allowed) {
    if (allowed > errors[1]) return 2;
    if (allowed > errors[0]) return 1;
    return 0;
}

float distance_to_box(const glm::vec3& p, const Box3& box) {
    float d2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float d = std::max({box.min[size_t(a)] - p[a], 0.0f, p[a] - box.max[size_t(a)]});
        d2 += d * d;
    }
    return std::sqrt(d2);
}

}  // namespace

uint8_t plant_level(const std::array<float, 2>& errors, float distance, float pixel,
                    std::optional<uint8_t> last) {
    const float p = std::max(distance, 1e-9f) * pixel;
    if (!last || *last > 2) return coarsest_below(errors, kFirstSight * p);
    const uint8_t coarser = coarsest_below(errors, kCoarser * p);
    if (coarser > *last) return coarser;
    return std::min(coarsest_below(errors, kFiner * p), *last);
}

std::vector<PlantLevelDraw> plant_level_draws(std::span<const PlantDraw> draws, const glm::vec3& eye,
                                              float pixel, bool coarse, PlantLevels& state) {
    std::vector<PlantLevelDraw> out;
    out.reserve(draws.size());
    auto add = [&](const ChunkGpu* chunk, uint8_t level, IndexSpan span) {
        if (span.count == 0) return;
        PlantLevelDraw* back = out.empty() ? nullptr : &out.back();
        if (back && back->chunk == chunk && back->level == level &&
            back->span.first + back->span.count == span.first)
            back->span.count += span.count;
        else
            out.push_back({chunk, level, span});
    };
    if (!coarse) {
        state.pieces.clear();
        for (const PlantDraw& d : draws)
            add(d.chunk, 0, d.span);
        return out;
    }
    PlantLevels next;
    for (const PlantDraw& d : draws) {
        const PackedChunkMesh& packed = d.chunk->packed;
        const std::vector<PlantPiece>& pieces = d.chunk->plant_pieces;
        if (packed.plant_levels.index_count == 0 || pieces.empty()) {
            add(d.chunk, 0, d.span);
            continue;
        }
        auto [kept, fresh] = next.pieces.try_emplace(d.chunk);
        if (fresh) kept->second.assign(pieces.size(), PlantLevels::kNotDrawn);
        const auto before = state.pieces.find(d.chunk);
        const bool known = before != state.pieces.end() && before->second.size() == pieces.size();
        // The span's pieces (a draw starts within a piece, on a blade of it where it leaves some
        // out), each at its own level: the error of its cell at the distance of its own box.
        uint32_t at = d.span.first;
        const uint32_t end = d.span.first + d.span.count;
        auto piece =
            std::upper_bound(pieces.begin(), pieces.end(), at,
                             [](uint32_t first, const PlantPiece& p) { return first < p.span.first; });
        if (piece != pieces.begin()) --piece;
        size_t cell = 0;
        for (; piece != pieces.end() && piece->span.first <= at &&
               at < piece->span.first + piece->span.count && at < end;
             ++piece) {
            const IndexSpan part{at, std::min(piece->span.first + piece->span.count, end) - at};
            at += part.count;
            while (cell + 1 < packed.plant_cells.size() &&
                   packed.plant_cells[cell].first + packed.plant_cells[cell].count <= part.first)
                ++cell;
            const size_t k = size_t(piece - pieces.begin());
            uint8_t& level = kept->second[k];
            if (level == PlantLevels::kNotDrawn) {
                const std::optional<uint8_t> last = known && before->second[k] != PlantLevels::kNotDrawn
                                                        ? std::optional<uint8_t>(before->second[k])
                                                        : std::nullopt;
                level = plant_level(packed.plant_errors[cell], distance_to_box(eye, piece->box), pixel, last);
            }
            const std::optional<IndexSpan> coarser =
                level > 0 ? plant_level_span(packed, part, level) : std::nullopt;
            if (coarser)
                add(d.chunk, level, *coarser);
            else
                add(d.chunk, 0, part);
        }
        // What no piece starts on draws whole.
        if (at < end) add(d.chunk, 0, {at, end - at});
    }
    state = std::move(next);
    return out;
}

}  // namespace mf::gpu
