#pragma once
// How an energy weapon or gadget sits in the hand: its mesh lies along +x with the grip at the
// origin and is `span` metres long at most; the hand turns it a quarter about y to point down
// -z, scales it to 0.9 m and lowers it a tenth below the fist. Header-only: the model generator
// builds the meshes to this same pose.
#include <algorithm>
#include <glm/mat4x4.hpp>

namespace mf::models {

// The length an energy mesh is built to: the weapon's catalogue length (sixteenths of a metre),
// never under 0.3 m; every gadget 0.45 m.
inline float held_energy_span(float units, bool gadget) {
    return gadget ? 0.45f : std::max(units / 16.0f, 0.3f);
}

// The quarter turn about y: +x to -z, +z to +x (the cosine is the float value of cos(pi/2)).
inline glm::mat4 energy_quarter_turn() {
    constexpr float c = -4.37113883e-8f;
    return glm::mat4(glm::vec4(c, 0.0f, -1.0f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                     glm::vec4(1.0f, 0.0f, c, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The mesh's frame in the hand's: translate(0, -0.1, 0) * quarter turn * scale(0.9 / span).
inline glm::mat4 held_energy_pose(float span) {
    const float s = 0.9f / span;
    glm::mat4 m = energy_quarter_turn();
    m[0] *= s;
    m[1] *= s;
    m[2] *= s;
    m[3] = glm::vec4(0.0f, -0.1f, 0.0f, 1.0f);
    return m;
}

// The weapon's own frame (pointing down its -z, its top up its y) in the figure's hand `fist`, the
// rig's item point: the barrel runs down the hand's -y, which the energy pose lays along the aim,
// and the top up the hand's z, which that pose keeps up. The weapon keeps its own length there.
inline glm::mat4 figure_energy_frame(const glm::mat4& fist) {
    return glm::mat4(-fist[0], fist[2], fist[1], fist[3]);
}

}  // namespace mf::models
