#include "game/ships/draw/box_figures.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "game/destruction/effect_boxes.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships_state.h"
#include "models/posing.h"

namespace mf::game {
namespace {

constexpr glm::vec3 kShirts[5] = {{0.6f, 0.15f, 0.12f},
                                  {0.15f, 0.3f, 0.55f},
                                  {0.25f, 0.45f, 0.2f},
                                  {0.55f, 0.5f, 0.3f},
                                  {0.4f, 0.2f, 0.45f}};
constexpr glm::vec3 kSkin{0.78f, 0.6f, 0.46f};
constexpr glm::vec3 kTrousers{0.12f, 0.13f, 0.2f};

// One unit-cube box with the given column vectors about its centre.
void figure_box(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 centre, glm::vec3 colour,
                std::vector<models::PosedPart>& out) {
    out.push_back(effect_box_part(
        glm::mat4(glm::vec4(a, 0.0f), glm::vec4(b, 0.0f), glm::vec4(c, 0.0f), glm::vec4(centre, 1.0f)),
        glm::vec4(colour, 1.0f), kPlainSurface));
}

// The rower's frame (x to the bow, y up, z to starboard) in the boat's unscaled frame.
const glm::mat4 kRowerFrame{glm::vec4(0.0f, 0.0f, -1.0f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                            glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)};

}  // namespace

void draw_box_figure(uint32_t colour, glm::vec3 o, const glm::quat& orientation, bool seated,
                     float walk_phase, std::vector<models::PosedPart>& out) {
    const glm::vec3 X = orientation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 Y = orientation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 Z = orientation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 shirt = kShirts[colour % 5];
    const auto box = [&](glm::vec3 size, glm::vec3 at, glm::vec3 tint) {
        figure_box(size.x * X, size.y * Y, size.z * Z, o + at.x * X + at.y * Y + at.z * Z, tint, out);
    };
    box({0.24f, 0.62f, 0.42f}, {0.0f, 0.33f, 0.0f}, shirt);
    box({0.24f, 0.26f, 0.22f}, {0.0f, 0.78f, 0.0f}, kSkin);
    if (seated) {
        box({0.5f, 0.16f, 0.36f}, {0.25f, 0.05f, 0.0f}, kTrousers);
        box({0.4f, 0.1f, 0.5f}, {0.3f, 0.45f, 0.0f}, shirt);
        return;
    }
    const float a = 0.6f * std::sin(base::kTwoPi * walk_phase);
    for (const float s : {-1.0f, 1.0f}) {
        const float t = a * s;
        const glm::vec3 x1 = std::cos(t) * X + std::sin(t) * Y, y1 = std::cos(t) * Y - std::sin(t) * X;
        const glm::vec3 hip = o + 0.1f * s * Z;
        figure_box(0.14f * x1, 0.84f * y1, 0.16f * Z, hip - 0.42f * y1, kTrousers, out);
        const float f = -a * s;
        const glm::vec3 x2 = std::cos(f) * X + std::sin(f) * Y, y2 = std::cos(f) * Y - std::sin(f) * X;
        const glm::vec3 shoulder = o + 0.6f * Y + 0.27f * s * Z;
        figure_box(0.12f * x2, 0.56f * y2, 0.12f * Z, shoulder - 0.28f * y2, shirt, out);
    }
}

std::optional<RidePose> player_ride_pose(bool on_foot, const models::Model& rider_model,
                                         const models::RiderPose& seated, const glm::mat4& seat_matrix,
                                         float blend) {
    if (on_foot) return std::nullopt;
    const auto rig = models::seat_rider_pose(rider_model);
    if (!rig) return std::nullopt;
    models::RiderAnimation a = models::animate_riders(rider_model, *rig, seated, blend);
    return RidePose{std::move(a.pose), seat_matrix * a.root, seated.seat_blend};
}

std::optional<RidePose> rower_pose(const ShipsState& ships, const models::Model& rider_model) {
    if (!ships.riding_boat || *ships.riding_boat >= ships.boats.size()) return std::nullopt;
    const Boat& b = ships.boats[*ships.riding_boat];
    // Points of the boat's model space into the rower's frame (the model is 1.3 times the frame).
    const glm::mat4 to_rower = glm::inverse(kRowerFrame);
    const auto rower_point = [&](glm::vec3 model_point) {
        return glm::vec3(to_rower * glm::vec4(kBoatModelScale * model_point, 1.0f));
    };
    models::RiderPose p;
    const float phase = b.stroke_effort > 0.02f ? b.stroke_phase : 0.25f;
    p.right_hand = glm::vec4(rower_point(oar_grip_point(1.0f, phase)), 1.0f);
    p.left_hand = glm::vec4(rower_point(oar_grip_point(-1.0f, phase)), 1.0f);
    const glm::vec3 seat = glm::vec3(to_rower * glm::vec4(0.0f, 0.38f, 0.12f, 1.0f));
    p.right_foot = {seat.x + 0.55f, 0.12f, seat.z + 0.14f, 1.0f};
    p.left_foot = {seat.x + 0.55f, 0.12f, seat.z - 0.14f, 1.0f};
    p.right_thigh = p.left_thigh = 1.45f;
    p.right_shin = p.left_shin = -1.45f;
    p.facing = {1.0f, 0.0f, 0.0f};
    p.seat_point = seat;
    p.seat_blend = 1.0f;
    // The body swings with the stroke.
    p.torso.x = 0.08f + 0.22f * b.stroke_effort * std::cos(base::kTwoPi * phase);
    return player_ride_pose(false, rider_model, p, boat_bob(b) * kRowerFrame, 1.0f);
}

void draw_rower(const ShipsState& ships, const models::Model& rider_model, const glm::vec4& tint,
                std::vector<models::PosedPart>& out) {
    if (!ships.riding_boat || *ships.riding_boat >= ships.boats.size()) return;
    if (const auto rider = rower_pose(ships, rider_model)) {
        models::emit_model_instances(
            rider_model, models::pose_world_matrices(rider_model, rider->pose, rider->world), tint, out);
        return;
    }
    const Boat& b = ships.boats[*ships.riding_boat];
    const glm::mat4 frame = boat_bob(b) * kRowerFrame;
    const glm::quat turn = glm::quat_cast(glm::mat3(frame));
    draw_box_figure(0, glm::vec3(frame * glm::vec4(-0.12f, 0.38f, 0.0f, 1.0f)), turn, true, 0.0f, out);
}

}  // namespace mf::game
