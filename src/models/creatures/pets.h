#pragma once
// The pet that follows the player: its look from the cosmetic, the state it keeps between frames,
// and the drawing that moves it after its owner, plays its gait clip and circles it with sparkles.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/posed_part.h"

namespace mf::models {

struct PetGlow {
    std::string couleur;  // "#rrggbb"
    uint32_t nombre = 0;  // sparkles
};

struct PetLook {
    std::string modele;
    float echelle = 1.0f;
    bool vol = false;
    std::string repos, marche, course;
    std::optional<PetGlow> lueur;
};

struct PetState {
    std::string model;
    uint32_t valid = 0;
    float time = 0.0f;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float speed = 0.0f;
    float clock = 0.0f;
};

struct PetOwner {
    float clock = 0.0f;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};

// Linear colour of "#rrggbb" (any number of leading '#'); white when the text is not hexadecimal.
glm::vec3 glow_colour(const std::string& text);
// Brightness hash of sparkle i at sparkle tick u, in [0, 1).
float sparkle_hash(uint32_t i, float clock);

// Appends one sparkle: a glyph of `size` centred on `at`, turned by `spin`, facing `view`.
using SparkleFn = void (*)(const glm::vec3& at, float size, float spin, const glm::vec4& colour,
                           const glm::vec3& view, std::vector<PosedPart>& out);

// Moves the pet one frame after its owner and appends its instances and sparkles (through
// `sparkle`, else as small glowing cubes); answers how many were appended (0 when the archive has
// no model of that id).
size_t draw_pet(PetState& state, const PetLook& look, const PetOwner& owner, const glm::vec3& view,
                std::vector<PosedPart>& out, SparkleFn sparkle = nullptr);

}  // namespace mf::models
