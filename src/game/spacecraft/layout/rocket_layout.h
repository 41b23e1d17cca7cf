#pragma once
// The rocket's inside and outside as one list of boxes in its own frame (origin at the foot, y up
// its axis), built once from the hull document: the hull, the five deck floors cut round the
// ladder openings, the inner and outside ladders, the furnishings, the boxes the player climbs in
// and the lamps.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace mf::models {
struct RocketHullDocument;
}

namespace mf::game {

// The rocket-space heights of the deck surfaces, lowest first.
inline constexpr std::array<float, 5> kRocketDecks{7.97f, 14.53f, 21.56f, 28.59f, 35.63f};

struct RocketPart {
    uint32_t kind = 0;  // 0 shell, 1 coloured fitting
    uint32_t tile = 0;  // fittings: the block-face tile
    glm::vec4 colour{1.0f};
    glm::vec3 lo{0.0f}, hi{0.0f};
    uint8_t solid = 1;
};
struct RocketBox {
    glm::vec3 lo{0.0f}, hi{0.0f};
};
struct RocketGlow {
    glm::vec3 lo{0.0f}, hi{0.0f};
    glm::vec4 colour{1.0f};  // channels above 1 give light
};
struct RocketLayout {
    std::vector<RocketPart> parts;
    std::vector<RocketBox> climbs;             // where the player climbs as on a ladder
    std::vector<std::array<float, 4>> cabins;  // the decks' floor plan: x0, x1, z0, z1
    std::array<float, 6> hatch{};              // x0, x1, sill height, top, z0, z1
    std::vector<RocketGlow> glows;             // 13
};

RocketLayout build_rocket_layout(const models::RocketHullDocument& doc);
// The layout of the embedded document, built on first use.
const RocketLayout& load_rocket_vessel();

}  // namespace mf::game
