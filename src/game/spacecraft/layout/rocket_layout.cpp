#include "game/spacecraft/layout/rocket_layout.h"

#include <algorithm>

#include "models/props/rocket_hull.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

uint32_t tile(world::Block b) {
    return world::block_face_tile(b, 1, 1);
}

void fitting(RocketLayout& l, world::Block b, glm::vec4 colour, glm::vec3 lo, glm::vec3 hi, bool solid) {
    l.parts.push_back({1, tile(b), colour, lo, hi, uint8_t(solid ? 1 : 0)});
}

// A floor rectangle cut round the ladder opening x 2.7 .. 4.7, z −0.8 .. 0.8.
void cut_floor(std::vector<std::array<float, 4>>& out, const std::array<float, 4>& r) {
    const auto [x0, x1, z0, z1] = r;
    if (x0 >= 4.7f || x1 <= 2.7f || z0 >= 0.8f || z1 <= -0.8f) {
        out.push_back(r);
        return;
    }
    if (x0 < 2.7f) out.push_back({x0, 2.7f, z0, z1});
    if (x1 > 4.7f) out.push_back({4.7f, x1, z0, z1});
    const float cx0 = std::max(x0, 2.7f), cx1 = std::min(x1, 4.7f);
    if (z0 < -0.8f) out.push_back({cx0, cx1, z0, -0.8f});
    if (z1 > 0.8f) out.push_back({cx0, cx1, 0.8f, z1});
}

}  // namespace

RocketLayout build_rocket_layout(const models::RocketHullDocument& doc) {
    using world::Block;
    RocketLayout l;
    l.cabins = doc.cabin;
    l.hatch = doc.hatch;
    for (const std::array<float, 6>& s : doc.solids)
        l.parts.push_back({0, 0, glm::vec4(1.0f), {s[0], s[1], s[2]}, {s[3], s[4], s[5]}, 1});

    // Deck floors: iron at the bottom and top, planks between; the upper four open for the ladder.
    for (size_t k = 0; k < kRocketDecks.size(); ++k) {
        const float d = kRocketDecks[k];
        const bool iron = k == 0 || k + 1 == kRocketDecks.size();
        const Block b = iron ? Block::HangingIron : Block::Planks;
        const glm::vec4 c = iron ? glm::vec4(0.55f, 0.56f, 0.6f, 1.0f) : glm::vec4(0.95f, 0.9f, 0.85f, 1.0f);
        std::vector<std::array<float, 4>> rects;
        for (const std::array<float, 4>& r : doc.cabin) {
            if (k == 0)
                rects.push_back(r);
            else
                cut_floor(rects, r);
        }
        for (const auto& [x0, x1, z0, z1] : rects)
            fitting(l, b, c, {x0, d - 0.35f, z0}, {x1, d, z1}, true);
    }
    // Inner ladders between neighbouring decks.
    const glm::vec4 white(1.0f);
    for (size_t k = 0; k + 1 < kRocketDecks.size(); ++k) {
        const float d = kRocketDecks[k], up = kRocketDecks[k + 1];
        fitting(l, Block::Ladder, white, {4.35f, d, -0.5f}, {4.69f, up + 1.3f, 0.5f}, false);
        l.climbs.push_back({{3.65f, d, -0.55f}, {4.74f, up + 1.3f, 0.55f}});
    }
    // The outside ladder up to the hatch sill, with its rails.
    const float s = doc.hatch[2];
    fitting(l, Block::Ladder, white, {1.55f, 0.0f, 5.7f}, {2.65f, s + 0.6f, 5.82f}, false);
    const glm::vec4 rail(0.35f, 0.35f, 0.38f, 1.0f);
    fitting(l, Block::HangingIron, rail, {1.47f, 0.0f, 5.65f}, {1.55f, s + 1.1f, 5.9f}, false);
    fitting(l, Block::HangingIron, rail, {2.65f, 0.0f, 5.65f}, {2.73f, s + 1.1f, 5.9f}, false);
    l.climbs.push_back({{1.4f, -0.6f, 5.6f}, {2.8f, s + 1.0f, 6.65f}});

    // Furnishings, deck by deck.
    const glm::vec4 crate(0.7f, 0.62f, 0.55f, 1.0f);
    fitting(l, Block::HangingIron, {0.4f, 0.38f, 0.36f, 1.0f}, {-1.2f, 7.97f, -1.2f}, {1.2f, 9.37f, 1.2f},
            true);
    fitting(l, Block::Copper, {0.9f, 0.7f, 0.5f, 1.0f}, {-0.35f, 9.37f, -0.35f}, {0.35f, 14.18f, 0.35f},
            true);
    fitting(l, Block::Planks, crate, {-4.6f, 7.97f, -3.6f}, {-2.8f, 9.17f, -1.2f}, true);
    fitting(l, Block::Planks, crate, {-4.6f, 7.97f, 0.8f}, {-2.8f, 9.17f, 3.2f}, true);
    fitting(l, Block::CoalOre, white, {-4.55f, 9.17f, -3.5f}, {-2.85f, 9.42f, -1.3f}, false);
    for (const float z0 : {-3.6f, 2.2f}) {
        fitting(l, Block::Planks, {0.8f, 0.7f, 0.6f, 1.0f}, {-4.6f, 14.53f, z0}, {-2.6f, 15.08f, z0 + 1.4f},
                true);
        fitting(l, Block::Rug, {0.85f, 0.3f, 0.25f, 1.0f}, {-4.5f, 15.08f, z0 + 0.1f},
                {-2.7f, 15.23f, z0 + 1.3f}, false);
    }
    const std::array<std::array<float, 2>, 5> boxes{
        {{-4.3f, -3.4f}, {-4.3f, -2.2f}, {-3.1f, -3.4f}, {-4.3f, 2.4f}, {1.0f, 3.2f}}};
    for (const auto& [x0, z0] : boxes)
        fitting(l, Block::Planks, {0.75f, 0.6f, 0.45f, 1.0f}, {x0, 21.56f, z0},
                {x0 + 1.1f, 22.66f, z0 + 1.1f}, true);
    fitting(l, Block::Planks, {0.8f, 0.65f, 0.5f, 1.0f}, {-1.8f, 28.59f, -2.4f}, {1.8f, 29.09f, -1.8f}, true);
    fitting(l, Block::Glass, {0.45f, 0.75f, 1.0f, 1.0f}, {-1.55f, 28.7f, -4.69f}, {1.55f, 31.6f, -4.62f},
            false);
    fitting(l, Block::HangingIron, {0.42f, 0.42f, 0.46f, 1.0f}, {-1.5f, 35.63f, -1.9f},
            {1.5f, 36.75f, -1.05f}, true);
    fitting(l, Block::Copper, {0.95f, 0.75f, 0.45f, 1.0f}, {-1.5f, 36.75f, -1.9f}, {1.5f, 37.6f, -1.75f},
            false);
    const glm::vec4 seat(0.6f, 0.25f, 0.2f, 1.0f);
    fitting(l, Block::Rug, seat, {-0.45f, 35.63f, 0.0f}, {0.45f, 36.1f, 0.8f}, true);
    fitting(l, Block::Rug, seat, {-0.45f, 36.1f, 0.65f}, {0.45f, 37.3f, 0.85f}, false);
    fitting(l, Block::Copper, {1.0f, 0.8f, 0.5f, 1.0f}, {0.7f, 36.75f, -1.5f}, {0.82f, 37.15f, -1.38f},
            false);
    fitting(l, Block::HangingIron, {0.2f, 0.2f, 0.2f, 1.0f}, {-0.06f, 36.75f, -1.35f},
            {0.06f, 37.25f, -1.23f}, false);

    // Lamps: the two console screens, the warning light, then two wall lamps a deck.
    l.glows.push_back({{-1.2f, 36.85f, -1.76f}, {-0.3f, 37.45f, -1.74f}, {0.3f, 1.6f, 0.8f, 1.0f}});
    l.glows.push_back({{0.3f, 36.85f, -1.76f}, {1.2f, 37.45f, -1.74f}, {1.6f, 1.2f, 0.3f, 1.0f}});
    l.glows.push_back({{-1.3f, 36.76f, -1.6f}, {-0.9f, 36.8f, -1.3f}, {2.0f, 0.3f, 0.2f, 1.0f}});
    for (const float d : kRocketDecks) {
        const glm::vec4 lamp(2.4f, 1.7f, 0.9f, 1.0f);
        l.glows.push_back({{-3.75f, d + 3.3f, -4.69f}, {-3.45f, d + 3.6f, -4.55f}, lamp});
        l.glows.push_back({{3.45f, d + 3.3f, -4.69f}, {3.75f, d + 3.6f, -4.55f}, lamp});
    }
    return l;
}

const RocketLayout& load_rocket_vessel() {
    static const RocketLayout layout = build_rocket_layout(models::rocket_hull_document());
    return layout;
}

}  // namespace mf::game
