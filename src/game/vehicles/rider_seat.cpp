#include "game/vehicles/rider_seat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicles_state.h"

namespace mf::game {
namespace {

bool contains_any_word(std::string_view text, std::span<const std::string_view> words) {
    return std::ranges::any_of(words,
                               [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

constexpr std::array<std::string_view, 12> kAstride = {"bike",    "bicycle", "moto",  "scooter",
                                                       "chopper", "quad",    "atv",   "snowmobile",
                                                       "jet_ski", "jetski",  "horse", "sidecar"};
constexpr std::array<std::string_view, 5> kArmoured = {"tank", "armored", "armoured", "mech", "submarine"};

bool is_riding_spot(const VehicleDoor& d) {
    return d.kind != "opening" &&
           (d.side == "top" || d.side == "left" || d.side == "rear" || d.side == "right");
}

// A seat sits a little higher than the body's low point before the seat (a 0.6 m leg).
}  // namespace

uint8_t seat_style_from_keywords(std::string_view name, std::string_view locomotion, std::string_view domain,
                                 std::optional<std::string_view> anchor, float seat_height) {
    if (locomotion == "bike" || locomotion == "animal" || contains_any_word(name, kAstride)) return 2;
    if (domain == "air") return name.find("balloon") != std::string_view::npos ? 3 : 4;
    if ((anchor && *anchor == "top") || contains_any_word(name, kArmoured)) return 5;
    if (seat_height > 1.2f) return 1;
    if (anchor && *anchor != "none" && *anchor != "rear") return 0;
    return 3;
}

SeatFrame seat_frame(uint8_t style, glm::vec3 E, glm::vec3 S, const std::optional<SeatAnchor>& anchor,
                     float g) {
    SeatFrame f;
    f.seat = S;
    f.ground = g;
    f.style = style;
    const float width_clearance = std::max(E.z / 2.0f - std::abs(S.z), 0.25f);
    if (!anchor || anchor->name == "none") {
        f.side = S.z > 0.05f ? 1.0f : -1.0f;
        f.anchor = S;
        f.anchor_value = 0.0f;
        f.reach = S;
        f.anchored = 0;
        f.clearance = width_clearance;
    } else {
        const glm::vec3 P = anchor->point, Q = anchor->second;
        f.side = anchor->name == "left"    ? -1.0f
                 : anchor->name == "right" ? 1.0f
                                           : (P.z < 0.0f ? -1.0f : 1.0f);
        f.anchor = Q;
        f.anchor_value = anchor->value;
        const glm::vec2 d(P.x - Q.x, P.z - Q.z);
        if (style == 4 || style == 5 || anchor->name == "top")
            f.reach = {Q.x + 2.0f * d.x, Q.y + 0.05f, Q.z + 2.0f * d.y};
        else
            f.reach = {Q.x + 1.8f * d.x, std::max(P.y, S.y + 0.3f), Q.z + 1.8f * d.y};
        f.anchored = 1;
        f.clearance = style <= 1 ? std::abs(f.reach.z - S.z) : width_clearance;
    }
    if (style == 0 || style == 3)
        f.low = std::max(S.y - 0.3f, g + 0.05f);
    else if (style == 2)
        f.low = S.y - 0.45f;
    else
        f.low = std::max(S.y - 0.42f, g + 0.1f);
    struct Grip {
        float x, y, lift;
    };
    static constexpr std::array<Grip, 6> kGrips = {{{0.5f, 0.38f, 0.17f},
                                                    {0.5f, 0.38f, 0.17f},
                                                    {0.55f, 0.2f, 0.34f},
                                                    {0.48f, 0.22f, 0.17f},
                                                    {0.42f, 0.05f, 0.0f},
                                                    {0.5f, 0.38f, 0.17f}}};
    const Grip& gr = kGrips[std::min<size_t>(style, 5)];
    f.grip = {S.x + gr.x, S.y + gr.y, S.z};
    f.lift = gr.lift;
    switch (style) {
        case 1:
            f.rest = g + std::min((f.low - g) / 2.0f, 0.55f);
            break;
        case 4:
            f.rest = S.y + 0.05f;
            break;
        case 5:
            f.rest = g + 0.72f * E.y;
            break;
        default:
            f.rest = f.low;
            break;
    }
    return f;
}

SeatFrame seat_anchor_frame(const VehicleEntry& entry, uint32_t seat, bool plain) {
    glm::vec3 S(0.0f, 0.5f, 0.0f);
    const VehicleDoor* A = nullptr;
    if (seat < entry.seats.size()) {
        S = entry.seats[seat].pos;
        const auto a = static_cast<size_t>(std::max(entry.seats[seat].door, 0));
        if (a < entry.doors.size()) A = &entry.doors[a];
    }
    const bool named = A && is_riding_spot(*A) && A->kind != "slide" && !plain;
    const std::string_view locomotion = drive_kind_name(entry.drive_kind);
    const std::string_view domain = medium_kind_name(entry.medium_kind);
    const uint8_t style = seat_style_from_keywords(
        entry.id, locomotion, domain, named ? std::optional<std::string_view>(A->side) : std::nullopt, S.y);
    // The catalogue's size is (length, width, height).
    const glm::vec3 E(entry.size.x, entry.size.z, entry.size.y);
    if (!A) return seat_frame(style, E, S, std::nullopt, 0.0f);

    // A door with a panel of its own reaches in by half the panel's length.
    float K = 0.45f;
    if (A->bone)
        for (const EntryBone& b : entry.parts.bones)
            if (b.name == *A->bone && b.kind && *b.kind == "door" && b.size) {
                K = std::clamp(b.size->x, 0.4f, 2.5f) * 0.5f;
                break;
            }
    const std::string name = named ? A->side : "none";
    glm::vec3 P = A->pos, second;
    const bool side_spot = name == "left" || name == "right";
    if (A->hinge && std::isfinite(A->hinge->x) && std::isfinite(A->hinge->y) && std::isfinite(A->hinge->z)) {
        const glm::vec3 Q = *A->hinge;
        if (name == "top") {
            P = {Q.x + K, Q.y, Q.z};
            second = Q;
        } else if (side_spot && std::abs(std::abs(Q.z) - std::abs(P.z)) < 0.6f) {
            P = {Q.x - K, P.y, Q.z};
            second = Q;
        } else if (side_spot) {
            second = {P.x + 0.5f, P.y, P.z};
            P.x += 0.5f - K;
        } else {
            second = Q;
        }
    } else if (side_spot) {
        second = {P.x + 0.5f, P.y, P.z};
        P.x += 0.5f - K;
    } else {
        second = {P.x + 0.5f, P.y, P.z};
    }
    const float w = A->kind == "slide" ? A->slide : A->open_deg;
    return seat_frame(style, E, S, SeatAnchor{name, P, second, w}, 0.0f);
}

std::pair<glm::vec3, glm::vec3> control_hand_points(const SeatFrame& q, float steer) {
    const glm::vec3 half(0.0f, 0.0f, q.lift);
    if (q.style == 2) {
        const glm::quat turn = glm::angleAxis(-0.45f * steer, glm::vec3(0.0f, 1.0f, 0.0f));
        return {q.grip + turn * half, q.grip - turn * half};
    }
    if (q.style == 4)
        return {q.grip + glm::vec3(0.0f, 0.0f, 0.05f + 0.06f * steer),
                q.grip + glm::vec3(-0.12f, 0.0f, -0.22f)};
    // A steering wheel on a column tilted 24.2° up from the rearward horizontal.
    const glm::quat turn = glm::angleAxis(-1.5f * steer, glm::vec3(-0.9119215f, 0.41036466f, 0.0f));
    return {q.grip + turn * half, q.grip - turn * half};
}

float seated_leg_reach(glm::vec3 seat, float low) {
    const float drop = std::max(seat.y - low, 0.0f);
    return std::min(std::sqrt(std::max(0.36f - drop * drop, 0.04f)), 0.6f);
}

models::RiderPose settled_rider_pose(glm::vec3 S, float low, bool saddle,
                                     std::pair<glm::vec3, glm::vec3> hands, float steer, float speed,
                                     float jolt, float ts) {
    models::RiderPose p;
    p.right_hand = glm::vec4(hands.first, 1.0f);
    p.left_hand = glm::vec4(hands.second, 1.0f);
    if (saddle) {
        p.right_foot = {S.x + 0.12f, low, S.z + 0.228f, 1.0f};
        p.left_foot = {S.x + 0.12f, low, S.z - 0.228f, 1.0f};
    } else {
        const float x = S.x + seated_leg_reach(S, low);
        p.right_foot = {x, low, S.z + 0.12f, 1.0f};
        p.left_foot = {x, low, S.z - 0.12f, 1.0f};
    }
    p.right_thigh = p.left_thigh = 1.45f;
    p.right_shin = p.left_shin = -1.45f;
    p.facing = {1.0f, 0.0f, 0.0f};
    p.seat_point = S;
    p.seat_blend = 1.0f;
    const float pace = std::min(std::abs(speed) / 20.0f, 1.0f);
    const float breath = 0.03f * std::sin(1.7f * ts);
    p.torso.x = 0.06f + 0.5f * jolt + breath + (saddle ? 0.12f * pace + 0.32f : 0.0f);
    p.torso.z = saddle ? -0.18f * steer * (pace + 0.3f) : -0.08f * steer * pace;
    p.head.x = -0.04f - 0.45f * jolt + breath + (saddle ? 0.25f : 0.0f);
    p.head.y = saddle ? 0.0f : -0.25f * steer;
    return p;
}

models::RiderPose seated_pose(const SeatFrame& q, float steer, float speed, float jolt, float ts) {
    return settled_rider_pose(q.seat, q.low, q.style == 2, control_hand_points(q, steer), steer, speed, jolt,
                              ts);
}

std::optional<PlacedRider> vehicle_rider_pose(const VehiclesState& s, const models::Model& model) {
    if (s.tumble.stage != BoardingStage::None) {
        const auto rig = models::seat_rider_pose(model);
        if (!rig) return std::nullopt;
        models::RiderAnimation a = models::animate_riders(model, *rig, boarding_pose(s.tumble), 1.0f);
        return PlacedRider{std::move(a.pose), bail_out_frame(s.tumble, s.tumble_frame) * a.root};
    }
    // Getting in or out: the stages' pose in the vehicle's frame. The walk up to the vehicle draws
    // the figure on foot.
    if (ride_under_way(s) && s.boarding.stage != BoardingStage::None && s.ride_vehicle < s.vehicles.size()) {
        const auto rig = models::seat_rider_pose(model);
        if (!rig) return std::nullopt;
        models::RiderAnimation a = models::animate_riders(model, *rig, boarding_pose(s.boarding), 1.0f);
        return PlacedRider{std::move(a.pose), vehicle_model_matrix(s.vehicles[s.ride_vehicle]) * a.root};
    }
    if (ride_under_way(s) || !s.vehicle_seat) return std::nullopt;
    const auto [vi, si] = *s.vehicle_seat;
    if (vi >= s.vehicles.size()) return std::nullopt;
    const Vehicle& v = s.vehicles[vi];
    const auto rig = models::seat_rider_pose(model);
    if (!rig) return std::nullopt;
    const SeatFrame q = seat_anchor_frame(vehicle_entry(v.entry), si, false);
    const float steer = std::clamp(v.steer / 0.6f, -1.0f, 1.0f);
    const float speed = glm::dot(v.velocity, vehicle_forward(v));
    const models::RiderPose rider =
        seated_pose(q, steer, speed, std::clamp(v.flash, 0.0f, 1.0f), s.seated_time);
    models::RiderAnimation a = models::animate_riders(model, *rig, rider, 1.0f);
    return PlacedRider{std::move(a.pose), vehicle_model_matrix(v) * a.root};
}

}  // namespace mf::game
