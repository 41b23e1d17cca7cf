#include "world/far/horizon_cards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "world/far/far_pool.h"
#include "world/far/horizon.h"

namespace mf::world {
namespace {

constexpr uint64_t kCardSeed = 12345;  // a Biomes world without map limit

TEST(HorizonCardRadii, FromTheFarAndNearDistances) {
    struct Row {
        float far, near;
        int32_t full, card, detail;
    };
    const Row rows[] = {
        {1000.0f, 384.0f, 773, 773, 424},    // 1000 · 520 / 672, truncated
        {600.0f, 384.0f, 520, 520, 424},     // 672 is the floor
        {2000.0f, 384.0f, 1213, 1213, 424},  // the cap
        {5000.0f, 2000.0f, 1213, 2000, 1213}, {4096.0f, 96.0f, 1213, 1638, 136},
        {std::nanf(""), 0.0f, 520, 520, 40},
    };
    for (const Row& r : rows) {
        const CardRadii got = horizon_card_radii(r.far, r.near);
        EXPECT_EQ(got.full, r.full) << r.far;
        EXPECT_EQ(got.card, r.card) << r.far;
        EXPECT_EQ(got.detail, r.detail) << r.far;
    }
}

TEST(HorizonCardCells, NearestPointOfTheSquareDecides) {
    // Cell (3, 4) comes nearest to the origin at its corner (33, 44), 55 blocks away.
    auto has = [](const std::vector<std::array<int32_t, 2>>& cells, int32_t cx, int32_t cz) {
        for (const auto& c : cells)
            if (c[0] == cx && c[1] == cz) return true;
        return false;
    };
    EXPECT_TRUE(has(card_cells_in_range(0, 0, 55), 3, 4));
    EXPECT_FALSE(has(card_cells_in_range(0, 0, 54), 3, 4));
    // The centre's own cell and its neighbours below zero are in, in rows of z.
    const auto cells = card_cells_in_range(5, 5, 11);
    EXPECT_TRUE(has(cells, 0, 0));
    EXPECT_TRUE(has(cells, -1, -1));
    for (size_t i = 1; i < cells.size(); ++i)
        EXPECT_TRUE(cells[i - 1][1] < cells[i][1] ||
                    (cells[i - 1][1] == cells[i][1] && cells[i - 1][0] < cells[i][0]));
}

TEST(FarTreeModels, KindsPickTheirVariantsAndHeights) {
    std::set<uint64_t> by_kind[4];
    bool seen_seven = false;
    for (int32_t x = -400; x < 400; x += 7) {
        for (uint8_t kind = 0; kind < 4; ++kind) {
            const FarTreeModel m = far_tree_model(kCardSeed, {x, 3 * x + 11, kind, false});
            by_kind[kind].insert(m.model);
            if (m.model == 7) {
                seen_seven = true;
                // Width 6, depth 6, height 14, anchor (3, 3): reach 4, so max(14, 8) + 2.
                EXPECT_FLOAT_EQ(m.height, 16.0f);
                EXPECT_FLOAT_EQ(far_tree_model(kCardSeed, {x, 3 * x + 11, kind, true}).height, 16.0f * 1.3f);
            }
        }
    }
    EXPECT_TRUE(seen_seven);
    const std::set<uint64_t> want[4] = {
        {0, 1, 2, 3, 4, 5}, {10, 11, 12, 13, 14, 15}, {6, 7, 8, 9}, {0, 1, 2, 3}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(by_kind[k], want[k]) << "kind " << k;
    // Model 0 (16 × 13 × 18, anchor (8, 7)) reaches 9 blocks: height max(18, 18) + 2.
    for (int32_t x = 0; x < 2000; ++x) {
        const FarTreeModel m = far_tree_model(kCardSeed, {x, 5, 3, false});
        if (m.model == 0) {
            EXPECT_FLOAT_EQ(m.height, 20.0f);
            break;
        }
    }
    // The world repeats every 16384 blocks: a far tree there is the central one.
    const FarTreeModel a = far_tree_model(kCardSeed, {100, 200, 0, false});
    const FarTreeModel b = far_tree_model(kCardSeed, {100 + 16384, 200 - 16384, 0, false});
    EXPECT_EQ(a.model, b.model);
}

TEST(HorizonVisibleCards, KindsByBiomeDistanceAndDetail) {
    const CardRadii radii{100, 200, 50};
    struct Row {
        const char* what;
        HorizonCard card;
        bool shown;
        uint8_t kind;
    };
    const Row rows[] = {
        {"biome 0 keeps the anchor's kind near", {10, 0, 20, 0, kCardDetailUnknown, 2}, true, 2},
        {"biome 0 keeps the anchor's kind far", {90, 0, 20, 0, kCardDetailUnknown, 2}, true, 2},
        {"biome 7 beyond the detail radius is drawn as kind 3", {80, 0, 20, 7, 1, 0}, true, 3},
        {"biome 7 within it takes its detail class", {30, 0, 20, 7, 1, 0}, true, 1},
        {"a detail of 255 means no tree stands there", {30, 0, 20, 7, kNoCard, 0}, false, 0},
        {"an unknown detail falls back to the biome", {30, 0, 20, 6, kCardDetailUnknown, 0}, true, 1},
        {"other biomes keep the anchor's kind far", {80, 0, 20, 3, 2, 0}, true, 0},
        {"no card", {30, 0, 20, 3, 0, kNoCard}, false, 0},
        {"beyond the card radius", {201, 0, 20, 0, 0, 1}, false, 0},
    };
    for (const Row& r : rows) {
        HorizonCardMap cards{{{0, 0}, r.card}};
        const auto shown = visible_cards(kCardSeed, 0, 0, radii, {{0, 0}}, cards);
        ASSERT_EQ(shown.size(), r.shown ? 1u : 0u) << r.what;
        if (!r.shown) continue;
        EXPECT_EQ(shown[0].kind, r.kind) << r.what;
        EXPECT_EQ(shown[0].beyond_full, r.card.x > 100) << r.what;
    }
    // Beyond the full-density radius one cell in three keeps its card, the same in every bake.
    HorizonCardMap far_cards;
    std::vector<std::array<int32_t, 2>> cells;
    for (int32_t cx = 0; cx < 300; ++cx) {
        far_cards[{cx, 0}] = HorizonCard{150, 0, 20, 0, kCardDetailUnknown, 0};
        cells.push_back({cx, 0});
    }
    const size_t kept = visible_cards(kCardSeed, 0, 0, radii, cells, far_cards).size();
    EXPECT_GT(kept, 70u);
    EXPECT_LT(kept, 130u);
    EXPECT_EQ(visible_cards(kCardSeed, 0, 0, radii, cells, far_cards).size(), kept);
}

TEST(HorizonCardPass, CardsStandOnTheirGroundAndTheMapCarriesOver) {
    HorizonCardMap cards;
    HorizonMesh mesh;
    const uint64_t n = append_horizon_cards(mesh, kCardSeed, 0, 0, 700.0f, 200.0f, cards);
    ASSERT_GT(n, 20u) << "a Biomes world has trees within 540 blocks of the origin";
    ASSERT_EQ(mesh.cards, n);
    ASSERT_EQ(mesh.vertices.size(), 4 * n);
    ASSERT_EQ(mesh.indices.size(), 6 * n);
    for (uint64_t k = 0; k < n; ++k) {
        const auto j = static_cast<uint32_t>(4 * k);
        const std::vector<uint32_t> want = {j, j + 1, j + 2, j, j + 2, j + 3};
        EXPECT_EQ(std::vector<uint32_t>(mesh.indices.begin() + 6 * k, mesh.indices.begin() + 6 * k + 6),
                  want);
        const MeshVertex& foot = mesh.vertices[j];
        const MeshVertex& top = mesh.vertices[j + 2];
        EXPECT_EQ(foot.tile, kHorizonCardKind);
        EXPECT_EQ(foot.x, top.x);
        EXPECT_FLOAT_EQ(top.y - foot.y, top.value);
        EXPECT_EQ(std::fmod(top.u, 2.0f), 1.0f);
        // It stands on the ground of a kept answer, the one its cell gives when asked again.
        bool found = false;
        for (const auto& [cell, card] : cards)
            if (static_cast<float>(card.x) == foot.x && static_cast<float>(card.z) == foot.z &&
                static_cast<float>(card.ground) == foot.y) {
                HorizonCard fresh = horizon_card_at_cell(kCardSeed, cell.first, cell.second);
                fresh.detail = card.detail;  // filled in by the bake
                found = card == fresh;
            }
        EXPECT_TRUE(found) << foot.x << "," << foot.z;
    }
    // The second bake at the same place reads the kept answers and draws the same cards.
    const size_t kept = cards.size();
    HorizonMesh again;
    append_horizon_cards(again, kCardSeed, 0, 0, 700.0f, 200.0f, cards);
    EXPECT_EQ(cards.size(), kept);
    ASSERT_EQ(again.vertices.size(), mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
        EXPECT_EQ(std::memcmp(&again.vertices[i], &mesh.vertices[i], sizeof(MeshVertex)), 0) << i;
    // A far move trims the cells left behind.
    HorizonMesh moved;
    append_horizon_cards(moved, kCardSeed, 3000, 0, 700.0f, 200.0f, cards);
    for (const auto& [cell, card] : cards)
        EXPECT_LE(std::abs(cell.first - 3000 / 11), 541 / 11 + 8);
}

TEST(HorizonCardPass, ACancelledBakeUnwinds) {
    auto token = std::make_shared<FarBakeCancel>();
    token->cancelled.store(true);
    set_current_far_cancel(token);
    HorizonCardMap cards;
    HorizonMesh mesh;
    EXPECT_THROW(append_horizon_cards(mesh, kCardSeed, 0, 0, 700.0f, 200.0f, cards), FarBakeCancelled);
    set_current_far_cancel(nullptr);
}

}  // namespace
}  // namespace mf::world
