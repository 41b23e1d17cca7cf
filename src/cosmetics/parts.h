#pragma once
// The boxes of worn hats and back items: their colours, how each part moves with time and speed,
// and where they sit on a bone's shape. Pure arithmetic; the drawing code places the results.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cosmetics/catalogue.h"

namespace mf::cosmetics {

// What the cosmetics read of the avatar each frame.
struct AvatarSample {
    float t = 0;  // animation time, seconds
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float yaw = 0;
    uint8_t on_ground = 1;
};

// Horizontal speed as a share of a 6 m/s run, at most 1.
float speed_factor(const AvatarSample& s);

// The part motions of one frame.
struct PartMotion {
    float cape = 0;  // about X
    glm::vec3 flame_scale{1.0f};
    float flame_glow = 1;
    float wing = 0;  // about Y: + for the left wing, − for the right
    glm::vec3 bob{0.0f};
    float spin = 0;  // about Y
};
PartMotion part_motion(float t, float speed);

// A "#rrggbb" colour, linearised; an unreadable text is white.
glm::vec3 cube_colour(std::string_view text);
// Each text of a colour list linearised; plain white for an empty list.
std::vector<glm::vec3> cube_colours(std::span<const std::string> texts);

// Material word of a glowing box.
inline constexpr uint32_t kGlowMaterial = 41;

// One box ready to draw: the unit cube placed by `transform`.
struct CosmeticBox {
    glm::mat4 transform{1.0f};
    glm::vec4 colour{1.0f};
    uint32_t material = 0;
};

// Part space on a bone: for "head" the top centre of its shape with eight units across an
// average head; otherwise the bottom of the shape's +Z face with eight units across its width.
glm::mat4 part_space(const glm::mat4& bone, bool head, const std::array<float, 3>& centre,
                     const std::array<float, 3>& half);

// Appends the boxes of every part of the item, in order; answers how many.
size_t attached_boxes(const Attached& item, const glm::mat4& space, const PartMotion& motion,
                      std::vector<CosmeticBox>& out);

// The thread's suppression flag: while it is set, the avatar's cosmetic build draws the base body
// alone (no skin, hat, back item or aura) and leaves the part counts as they were. Builds of the
// avatar that serve a measurement rather than a picture set it.
bool cosmetics_suppressed();
// Sets the flag for its lifetime and puts back what it found (builds may nest).
class SuppressCosmetics {
public:
    SuppressCosmetics();
    ~SuppressCosmetics();
    SuppressCosmetics(const SuppressCosmetics&) = delete;
    SuppressCosmetics& operator=(const SuppressCosmetics&) = delete;

private:
    uint8_t before_;
};

// Draw instances each slot produced in its latest build on this thread.
struct CosmeticPartCounts {
    uint64_t skin = 0, chapeau = 0, dos = 0, aura = 0, trainee = 0, familier = 0;
};
CosmeticPartCounts& cosmetic_part_counts();

// Written in reports as "SlotPartCounts": the six counts, none left out (no emote key).
constexpr auto json_record(base::json::Tag<CosmeticPartCounts>) {
    namespace j = base::json;
    using C = CosmeticPartCounts;
    return j::record<C>("SlotPartCounts", j::field<&C::skin>("skin"), j::field<&C::chapeau>("chapeau"),
                        j::field<&C::dos>("dos"), j::field<&C::aura>("aura"),
                        j::field<&C::trainee>("trainee"), j::field<&C::familier>("familier"));
}
// The counts as a report value.
base::json::Value slot_part_counts_value(const CosmeticPartCounts& counts);

}  // namespace mf::cosmetics
