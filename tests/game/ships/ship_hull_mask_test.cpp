// The hulls' water masks: the width profile of a hull, its placing in the world, and the block of
// the four nearest that the water drawing reads.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/ships/draw/ships_draw.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "models/shared/hull_water_masks.h"

namespace mf::game {
namespace {

std::array<float, 128> floats_of(const models::HullMaskBlock& block) {
    std::array<float, 128> f{};
    std::memcpy(f.data(), block.data(), sizeof(block));
    return f;
}

// A hull whose stations fall on z = −7, −5, … 7, waterline 1, deck 2.
TEST(ShipHullMask, TheProfileTakesTheWidestColliderOfEachBandAtEachStation) {
    HullSpec h;
    h.waterline = 1.0f;
    h.deck = 2.0f;
    h.bounds_min = {-9.0f, 0.0f, -7.3f};
    h.bounds_max = {9.0f, 3.0f, 7.3f};
    h.colliders = {
        {-2.0f, 0.5f, -7.3f, 2.0f, 1.2f, -4.0f},  // the waterline band at the first two stations
        {-3.0f, 0.0f, -4.0f, 1.0f, 0.61f, 7.3f},  // reaches the band from below; |x0| is the wider
        {-1.0f, 1.5f, -7.3f, 4.0f, 3.0f, 0.0f},   // only the band above the waterline
        {-9.0f, 2.0f, -7.3f, 9.0f, 2.5f, 7.3f},   // starts at the deck: not the hull's side
        {-6.0f, 0.8f, 4.6f, 6.0f, 1.0f, 5.4f},    // holds the station at z 5 alone
        {-8.0f, 0.0f, 2.9f, 8.0f, 0.59f, 4.9f},   // just under the band: not counted
    };
    const HullMask m = hull_mask_of(h);
    EXPECT_EQ(m.z_start, -7.0f);
    EXPECT_EQ(m.z_end, 7.0f);
    EXPECT_EQ(m.waterline, 1.0f);
    EXPECT_NEAR(m.deck_top, 2.6f, 1e-6f);
    const std::array<float, 8> low{1.88f, 1.88f, 2.88f, 2.88f, 2.88f, 2.88f, 5.88f, 2.88f};
    const std::array<float, 8> high{3.88f, 3.88f, 3.88f, 3.88f, 2.88f, 2.88f, 5.88f, 2.88f};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(m.low[i], low[i], 1e-5f) << "station " << i;
        EXPECT_NEAR(m.high[i], high[i], 1e-5f) << "station " << i;
    }
    // No collider at all: nothing is cut.
    HullSpec empty = h;
    empty.colliders.clear();
    EXPECT_EQ(hull_mask_of(empty).low, (std::array<float, 8>{}));
}

TEST(ShipHullMask, EveryKindsProfileLiesWithinItsHull) {
    ASSERT_EQ(hull_masks().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const HullSpec& h = load_ship_hulls()[k];
        const HullMask& m = hull_masks()[k];
        EXPECT_EQ(m.deck_top, h.deck + 0.6f) << h.id;
        EXPECT_EQ(m.z_start, h.bounds_min.z + 0.3f) << h.id;
        EXPECT_GT(m.low[3], 0.5f) << h.id << ": amidships is open";
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_LE(m.low[i], m.high[i]) << h.id << " station " << i;
            EXPECT_LT(m.high[i], h.beam / 2) << h.id << " station " << i;
        }
    }
}

// A scaled, turned and moved hull frame: the slot holds the translation, the world-to-hull rows
// (the hull's axes in the world), the stations' range, the deck and both profiles, in that order.
TEST(ShipHullMask, TheSlotLayoutOfAPlacedHull) {
    HullMask mask;
    for (size_t i = 0; i < 8; ++i) {
        mask.low[i] = 1.0f + 0.125f * float(i);
        mask.high[i] = 2.0f + 0.25f * float(i);
    }
    mask.waterline = 0.9f;
    mask.deck_top = 5.85f;
    mask.z_start = -12.5f;
    mask.z_end = 13.5f;
    // A quarter turn about y: the hull's x (starboard) points to world −z, its z to world x.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 2.0f, -5.0f));
    m = glm::rotate(m, glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::scale(m, glm::vec3(3.0f));
    std::vector<PlacedHullMask> list{place_hull_mask(m, mask)};
    const auto got = floats_of(hull_mask_block({0.0f, 0.0f, 0.0f}, list));
    std::array<float, 128> want{};
    const float head[16] = {10.0f, 2.0f, -5.0f, 0.9f,  0.0f, 0.0f, -1.0f, -12.5f,
                            0.0f,  1.0f, 0.0f,  13.5f, 1.0f, 0.0f, 0.0f,  5.85f};
    std::copy(std::begin(head), std::end(head), want.begin());
    for (size_t i = 0; i < 8; ++i) {
        want[16 + i] = mask.low[i];
        want[24 + i] = mask.high[i];
    }
    for (size_t i = 0; i < 128; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6f) << "byte offset " << 4 * i;

    // Unturned and unmoved: the rows are the world's axes.
    std::vector<PlacedHullMask> still{place_hull_mask(glm::mat4(1.0f), mask)};
    const auto plain = floats_of(hull_mask_block({}, still));
    const float rows[12] = {1, 0, 0, -12.5f, 0, 1, 0, 13.5f, 0, 0, 1, 5.85f};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(plain[4 + i], rows[i]) << "byte offset " << 16 + 4 * i;
}

// The rows take a world point back to the hull's own coordinates, however the hull lies.
TEST(ShipHullMask, TheRowsGiveAWorldPointsHullCoordinates) {
    Ship s = new_ship(saved::ShipKind::Cog, {40.0f, 3.0f, -20.0f}, 0.7f);
    s.pitch = 0.2f;
    s.roll = -0.3f;
    std::vector<PlacedHullMask> list{place_hull_mask(ship_model_matrix(s), hull_masks()[1])};
    const models::HullMaskBlock b = hull_mask_block(s.position, list);
    const glm::vec3 origin(b[0]);
    for (const glm::vec3 local :
         {glm::vec3(0.0f), glm::vec3(1.5f, 0.3f, -6.0f), glm::vec3(-2.0f, 4.0f, 5.5f)}) {
        // The hull frame of the model matrix has its origin at the keel.
        const glm::vec3 p = glm::vec3(ship_model_matrix(s) * glm::vec4(local, 1.0f));
        const glm::vec3 d = p - origin;
        const glm::vec3 back(glm::dot(glm::vec3(b[1]), d), glm::dot(glm::vec3(b[2]), d),
                             glm::dot(glm::vec3(b[3]), d));
        EXPECT_NEAR(glm::distance(back, local), 0.0f, 1e-4f) << local.x << " " << local.y << " " << local.z;
    }
    // A mirrored frame is turned proper: the same rotation as the unmirrored one.
    glm::mat4 mirrored = ship_model_matrix(s);
    mirrored[2] = -mirrored[2];
    const glm::quat q = place_hull_mask(mirrored, hull_masks()[1]).rotation;
    EXPECT_NEAR(std::fabs(glm::dot(q, place_hull_mask(ship_model_matrix(s), hull_masks()[1]).rotation)), 1.0f,
                1e-5f);
}

TEST(ShipHullMask, TheFourNearestAreKeptInOrderAndNoneClearsTheBlock) {
    // Distances 50, 10, 30, 60, 20, 30 from the eye: the 30 of list place 2 comes before that of 5.
    const float xs[6] = {50.0f, 10.0f, 30.0f, 60.0f, 20.0f, 30.0f};
    std::vector<PlacedHullMask> list;
    for (size_t i = 0; i < 6; ++i) {
        PlacedHullMask m;
        m.position = {xs[i], 0.0f, 0.0f};
        m.z_start = -1.0f;
        m.z_end = float(i);  // names the mask
        if (i == 5) m.position = {0.0f, 0.0f, -30.0f};
        list.push_back(m);
    }
    publish_hull_masks({0.0f, 0.0f, 0.0f}, list);
    const models::HullMaskBlock b = models::read_hull_masks();
    const float order[4] = {1.0f, 4.0f, 2.0f, 5.0f};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(b[8 * k + 2].w, order[k]) << "slot " << k;
        EXPECT_EQ(b[8 * k + 1], glm::vec4(1.0f, 0.0f, 0.0f, -1.0f)) << "slot " << k;
    }
    // Two masks: the second slot pair stays empty.
    publish_hull_masks({0.0f, 0.0f, 0.0f}, {list[0], list[1]});
    EXPECT_EQ(models::read_hull_masks()[0].x, 10.0f);
    EXPECT_EQ(models::read_hull_masks()[16], glm::vec4(0.0f));
    publish_hull_masks({}, {});
    EXPECT_EQ(models::read_hull_masks(), models::HullMaskBlock{});
}

TEST(ShipHullMask, ShipsAfloatNearTheEyeGiveMasks) {
    ShipsState ships;
    for (const float x : {0.0f, 100.0f, 399.0f, 401.0f, 50.0f, 60.0f})
        ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {x, 3.0f, 0.0f}, 0.4f));
    ships.ships[4].state = saved::Wreck{};
    ships.ships[5].state = 10.0f;  // burning: masked until it goes under
    EXPECT_EQ(ship_hull_masks(ships, {0.0f, 3.0f, 0.0f}).size(), 4u);
    ships.ships[5].plunged = true;
    const auto masks = ship_hull_masks(ships, {0.0f, 3.0f, 0.0f});
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[2].position, glm::vec3(ship_model_matrix(ships.ships[2])[3]));
    EXPECT_EQ(masks[0].low, hull_masks()[0].low);
}

}  // namespace
}  // namespace mf::game
