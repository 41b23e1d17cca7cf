#pragma once
// Auras: small glowing glyphs around the avatar, placed from the time alone each frame, and the
// glyph emitter that turns one particle into camera-facing boxes after a pixel mask.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string_view>
#include <vector>

#include "cosmetics/catalogue.h"
#include "cosmetics/parts.h"

namespace mf::cosmetics {

// A 32-bit number spread to [0, 1).
float unit_hash(uint32_t v);

// Appends one glyph of the motif centred on `position`, facing the camera, turned by `spin`
// (counter-clockwise as the camera sees it): one glowing box per run of lit pixels in a row.
void emit_fx_shape(std::vector<CosmeticBox>& out, std::string_view motif, const glm::vec3& position,
                   float size, const glm::vec3& camera, float spin, const glm::vec4& colour);

// Appends the aura's glyphs around the avatar at its time and position; answers how many boxes.
size_t emit_aura(const Fx& aura, const AvatarSample& sample, const glm::vec3& camera,
                 std::vector<CosmeticBox>& out);

// The camera the glyphs of this thread's frame face, set before the avatar is drawn.
void set_cosmetics_camera(const glm::vec3& camera);
glm::vec3 cosmetics_camera();

}  // namespace mf::cosmetics
