#pragma once
// The sea creatures' models: per kind the model, the clip it moves with and a base transform that
// turns it round and sets it at the right height.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <string_view>
#include <vector>

#include "models/animated.h"
#include "models/posed_part.h"
#include "models/shapes.h"

namespace mf::models {

inline constexpr std::array<std::string_view, 8> sea_creature_names = {
    "sea-mackerel", "sea-wrasse", "sea-sunfish", "sea-manta",
    "sea-turtle",   "sea-shark",  "sea-jelly",   "sea-crab"};

struct SeaCreatureModel {
    const AnimatedModel* model = nullptr;
    size_t clip = 0;
    glm::mat4 base{1.0f};
};

// The first "swim", else "walk", else "idle" clip; panics with "a swimming clip" when none.
size_t choose_swim_clip(const Model& model);
// Half turn about y, lifted so the height band's middle (the crab: its bottom + 0.11) sits at 0.
glm::mat4 sea_creature_base(const Model& model, bool crab, const std::vector<ShapeBox>& bounds);

SeaCreatureModel build_sea_creature_model(uint32_t kind);
const std::vector<SeaCreatureModel>& sea_creature_models();

// Samples the kind's clip at `time` and appends the model's parts placed under world × base.
void pose_wild_asset(uint16_t kind, const glm::mat4& world, float time, std::vector<PosedPart>& parts);

}  // namespace mf::models
