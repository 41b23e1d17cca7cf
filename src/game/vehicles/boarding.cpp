#include "game/vehicles/boarding.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <numbers>

#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/rider_seat.h"

namespace mf::game {

namespace {

using models::RiderPose;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = std::numbers::pi_v<float>;

bool door_class(BoardClass c) {
    return c == BoardClass::Car || c == BoardClass::Cab;
}
bool ladder_class(BoardClass c) {
    return c == BoardClass::Cockpit || c == BoardClass::Hatch;
}

// S(a..b) at t.
float win(float t, float a, float b) {
    return smoothstep01((t - a) / (b - a));
}
// The clamped window fraction, for lifts.
float frac(float t, float a, float b) {
    return std::clamp((t - a) / (b - a), 0.0f, 1.0f);
}
float lift(float t, float a, float b, float amplitude) {
    return amplitude * std::sin(kPi * frac(t, a, b));
}

glm::vec3 flat_unit(glm::vec3 v, glm::vec3 fallback = {1.0f, 0.0f, 0.0f}) {
    v.y = 0.0f;
    const float n = glm::length(v);
    return n > 1e-6f ? v / n : fallback;
}

glm::vec4 target(glm::vec3 p, float w) {
    return {p, w};
}
glm::vec3 at(const glm::vec4& t) {
    return glm::vec3(t);
}

// Climbing steps of a ladder: the rungs (at least one) and one more.
uint32_t ladder_steps(const BoardingGeometry& q) {
    const float h = q.cls == BoardClass::Hatch ? 0.42f : 0.32f;
    const float rungs = std::ceil((q.top - q.ground) / h);
    return std::max(1u, rungs > 0.0f ? static_cast<uint32_t>(rungs) : 0u) + 1u;
}

float forward_leg(const BoardingGeometry& q) {
    return seated_leg_reach(q.seat, q.low);
}

// The pace of a stage: getting in and the pull-out are hurried.
float pace(const Boarding& b) {
    return b.stage == BoardingStage::OpenDoor || b.stage == BoardingStage::GetIn ||
                   b.stage == BoardingStage::Jack
               ? 1.0f + 0.45f * b.hurry
               : 1.0f;
}

glm::vec3 approach_facing(const BoardingGeometry& q) {
    if (door_class(q.cls) && q.has_door) return flat_unit(q.handle - boarding_stand_point(q));
    if (ladder_class(q.cls)) return {0.0f, 0.0f, -q.side};
    return {1.0f, 0.0f, 0.0f};
}

// A point on the door at opening fraction f: about the vertical through the hinge for a side
// door, about the lateral axis for a canopy or lid.
glm::vec3 on_door(const BoardingGeometry& q, glm::vec3 p, float f) {
    const float turn = q.open_deg * kPi / 180.0f * std::clamp(f, 0.0f, 1.0f);
    const glm::vec3 r = p - q.hinge;
    if (ladder_class(q.cls)) {
        const float a = (q.handle.x - q.hinge.x < 0.0f ? -1.0f : 1.0f) * turn;
        return q.hinge +
               glm::vec3(r.x * std::cos(a) - r.y * std::sin(a), r.x * std::sin(a) + r.y * std::cos(a), r.z);
    }
    const float a = (q.handle.x - q.hinge.x > 0.0f ? -q.side : q.side) * turn;
    return q.hinge +
           glm::vec3(r.x * std::cos(a) + r.z * std::sin(a), r.y, -r.x * std::sin(a) + r.z * std::cos(a));
}

// The door's inner handle at fraction f, what a seated hand pulls the door by.
glm::vec3 inner_handle(const BoardingGeometry& q, float f) {
    return on_door(q, q.hinge + 0.55f * (q.handle - q.hinge) - glm::vec3(0.0f, 0.0f, 0.1f * q.side), f);
}
// A foot's own side on z: + for the right foot.
float own(bool right) {
    return right ? 1.0f : -1.0f;
}
// A limb moved from `from` to `to` over the window a..b, lifted `up`·sin(π·c) on the way.
glm::vec3 stepped(glm::vec3 from, glm::vec3 to, float t, float a, float b, float up) {
    return glm::mix(from, to, win(t, a, b)) + glm::vec3(0.0f, lift(t, a, b, up), 0.0f);
}
// Where a door or cab boarding starts: the feet as the door stage left them.
RiderPose door_start(const BoardingGeometry& q) {
    return q.has_door ? open_door_pose(q, 0.85f) : approach_pose(q);
}

struct CueAt {
    float time;
    BoardingCue cue;
};

std::vector<CueAt> stage_cues(const BoardingGeometry& q, BoardingStage stage) {
    using C = BoardingCue;
    const bool door = q.has_door != 0;
    const float climb = float(ladder_steps(q)) * 0.34f;
    switch (stage) {
        case BoardingStage::OpenDoor:
            if (door) return {{0.3f, C::DoorOpen}};
            return {};
        case BoardingStage::GetIn:
            switch (q.cls) {
                case BoardClass::Car:
                    return door ? std::vector<CueAt>{{1.38f, C::DoorClose}} : std::vector<CueAt>{};
                case BoardClass::Cab:
                    return door ? std::vector<CueAt>{{1.95f, C::DoorClose}} : std::vector<CueAt>{};
                case BoardClass::Saddle:
                    return {{0.82f, C::BikeMount}};
                case BoardClass::Cockpit:
                    return {{0.28f, C::DoorOpen},
                            {0.75f, C::LadderClimb},
                            {climb + 0.7f + 1.25f - 0.05f, C::CanopyClose}};
                case BoardClass::Hatch:
                    return {{0.05f, C::LadderClimb}, {climb + 1.25f - 0.05f, C::CanopyClose}};
                default:
                    return {};
            }
        case BoardingStage::GetOut:
            switch (q.cls) {
                case BoardClass::Car:
                    return door ? std::vector<CueAt>{{0.22f, C::DoorOpen}, {1.54f, C::DoorClose}}
                                : std::vector<CueAt>{};
                case BoardClass::Cab:
                    return door ? std::vector<CueAt>{{0.1f, C::DoorOpen}, {2.57f, C::DoorClose}}
                                : std::vector<CueAt>{};
                case BoardClass::Saddle:
                    return {{0.25f, C::BikeMount}};
                case BoardClass::Cockpit:
                    return {{0.1f, C::CanopyClose},
                            {1.3f, C::LadderClimb},
                            {climb + 0.7f + 1.25f - 0.3f, C::DoorClose}};
                case BoardClass::Hatch:
                    return {{0.1f, C::CanopyClose}, {1.3f, C::LadderClimb}};
                default:
                    return {};
            }
        case BoardingStage::Jack:
            if (door_class(q.cls)) {
                if (!door) return {{0.78f, C::JackStruggle}};
                return {{0.21f, C::DoorOpen},
                        {0.78f, C::JackStruggle},
                        {q.cls == BoardClass::Car ? 2.83f : 3.4f, C::DoorClose}};
            }
            if (q.cls == BoardClass::Saddle) return {{0.3f, C::JackStruggle}, {1.32f, C::BikeMount}};
            return {{0.3f, C::JackStruggle}};
        case BoardingStage::BailOut:
            if (door_class(q.cls) && door) return {{0.05f, C::DoorOpen}, {0.75f, C::JackFall}};
            return {{0.75f, C::JackFall}};
        default:
            return {};
    }
}

}  // namespace

BoardingGeometry boarding_geometry(const VehicleEntry& e, uint32_t seat, bool door_broken) {
    const VehicleDoor* door = nullptr;
    if (seat < e.seats.size()) {
        const auto k = static_cast<size_t>(std::max(e.seats[seat].door, 0));
        if (k < e.doors.size()) door = &e.doors[k];
    }
    // A real door: a hinged panel still on its hinges, on a side of the body.
    const bool real =
        door && !door_broken && door->kind != "opening" && door->kind != "slide" &&
        (door->side == "left" || door->side == "right" || door->side == "top" || door->side == "rear");
    const SeatFrame f = seat_anchor_frame(e, seat, !real);
    BoardingGeometry q;
    q.cls = static_cast<BoardClass>(std::min<uint8_t>(f.style, 5));
    q.seat = f.seat;
    q.low = f.low;
    q.ground = f.ground;
    q.grip = f.grip;
    q.grip_half = f.lift;
    q.has_door = real ? 1 : 0;
    if (real) {
        q.side = door->side == "left"    ? -1.0f
                 : door->side == "right" ? 1.0f
                                         : (door->pos.z < 0.0f ? -1.0f : 1.0f);
        // A door without a hinge of its own turns about its front edge.
        q.hinge = door->hinge.value_or(door->pos + glm::vec3(0.45f, 0.0f, 0.0f));
        const bool lid = ladder_class(q.cls) || door->side == "top";
        const float k = lid ? 2.0f : 1.8f;
        q.handle = {q.hinge.x + k * (door->pos.x - q.hinge.x),
                    lid ? q.hinge.y + 0.05f : std::max(door->pos.y, q.seat.y + 0.3f),
                    q.hinge.z + k * (door->pos.z - q.hinge.z)};
        q.open_deg = door->open_deg;
    } else {
        q.side = q.seat.z > 0.05f ? 1.0f : -1.0f;
        q.hinge = q.handle = q.seat;
        q.open_deg = 0.0f;
    }
    q.reach = door_class(q.cls) && real ? std::abs(q.handle.z - q.seat.z)
                                        : std::max(0.25f, e.width() / 2.0f - std::abs(q.seat.z));
    switch (q.cls) {
        case BoardClass::Cab:
            q.top = std::min(q.low * 0.5f, 0.55f);
            break;
        case BoardClass::Cockpit:
            q.top = q.seat.y + 0.05f;
            break;
        case BoardClass::Hatch:
            q.top = 0.72f * e.height();
            break;
        default:
            q.top = q.low;
            break;
    }
    return q;
}

CueSound boarding_cue_sound(BoardingCue cue) {
    static constexpr CueSound kSounds[] = {{"veh_door_open", 0.6f},     {"veh_door_close", 0.75f},
                                           {"veh_jack_struggle", 0.8f}, {"veh_jack_fall", 0.75f},
                                           {"veh_bike_mount", 0.5f},    {"veh_canopy_close", 0.6f},
                                           {"veh_ladder_climb", 0.5f},  {"punch_hit", 0.75f}};
    return kSounds[std::min<size_t>(static_cast<size_t>(cue), 7)];
}

float smoothstep01(float x) {
    const float c = std::clamp(x, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// Eases between the keys (time, value) in order; before the first and after the last it holds.
template <class T>
T eased_keys(float t, std::initializer_list<std::pair<float, T>> keys) {
    const auto* k = keys.begin();
    if (t <= k[0].first) return k[0].second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= k[i].first)
            return k[i - 1].second +
                   (k[i].second - k[i - 1].second) *
                       smoothstep01((t - k[i - 1].first) / std::max(k[i].first - k[i - 1].first, 0.0001f));
    return k[keys.size() - 1].second;
}

float key_track(float t, std::initializer_list<std::pair<float, float>> keys) {
    return eased_keys(t, keys);
}

glm::vec3 key_track3(float t, std::initializer_list<std::pair<float, glm::vec3>> keys) {
    return eased_keys(t, keys);
}

glm::vec3 right_of(glm::vec3 f) {
    return {-f.z, 0.0f, f.x};
}

std::pair<glm::vec3, glm::vec3> boarding_hand_points(const BoardingGeometry& q, float steer) {
    const glm::vec3 half{0.0f, 0.0f, q.grip_half};
    if (q.cls == BoardClass::Saddle) {
        const glm::quat turn = glm::angleAxis(-0.45f * steer, glm::vec3(0.0f, 1.0f, 0.0f));
        return {q.grip + turn * half, q.grip - turn * half};
    }
    if (q.cls == BoardClass::Cockpit)
        return {q.grip + glm::vec3(0.0f, 0.0f, 0.05f + 0.06f * steer),
                q.grip + glm::vec3(-0.12f, 0.0f, -0.22f)};
    const glm::quat turn = glm::angleAxis(-1.5f * steer, glm::vec3(-0.9119215f, 0.41036466f, 0.0f));
    return {q.grip + turn * half, q.grip - turn * half};
}

float boarding_stage_duration(const BoardingGeometry& q, BoardingStage stage) {
    const bool door = q.has_door != 0;
    const float climb = float(ladder_steps(q)) * 0.34f;
    const auto get_in = [&] {
        switch (q.cls) {
            case BoardClass::Car:
                return 1.45f;
            case BoardClass::Cab:
                return door ? 2.65f : 2.05f;
            case BoardClass::Saddle:
                return 1.15f;
            case BoardClass::Open:
                return 1.0f;
            case BoardClass::Cockpit:
                return climb + 0.7f + 1.25f;
            case BoardClass::Hatch:
                return climb + 1.25f;
        }
        return 1.0f;
    };
    switch (stage) {
        case BoardingStage::OpenDoor:
            return door_class(q.cls) && door ? 0.85f : 0.0f;
        case BoardingStage::GetIn:
            return get_in();
        case BoardingStage::GetOut:
            if (q.cls == BoardClass::Car) return door ? 1.62f : 1.02f;
            return get_in();
        case BoardingStage::Jack:
            switch (q.cls) {
                case BoardClass::Car:
                    return 2.9f;
                case BoardClass::Cab:
                    return 3.5f;
                case BoardClass::Saddle:
                    return 1.65f;
                case BoardClass::Open:
                    return 1.5f;
                default:
                    return get_in() + 0.5f;
            }
        case BoardingStage::BailOut:
            return 1.9f;
        default:
            return kInf;
    }
}

glm::vec3 boarding_stand_point(const BoardingGeometry& q) {
    const glm::vec3 s = q.seat;
    const float g = q.ground;
    if (door_class(q.cls) && q.has_door) {
        glm::vec3 d = q.handle - q.hinge;
        d.y = 0.0f;
        const float n = glm::length(d);
        const glm::vec3 p = n < 0.001f ? q.handle + glm::vec3(-0.22f, 0.0f, 0.0f) : q.handle + 0.22f * d / n;
        return {p.x, g, p.z + 0.27f * q.side};
    }
    if (door_class(q.cls) || q.cls == BoardClass::Saddle)
        return {s.x - 0.05f, g, s.z + q.side * (q.reach + 0.40f)};
    if (q.cls == BoardClass::Open) return {s.x - 0.05f, g, s.z + q.side * (q.reach + 0.15f)};
    return {s.x - 0.15f, g, s.z + q.side * (q.reach + 0.32f)};
}

BoardingEvents advance_boarding(Boarding& b, float dt) {
    BoardingEvents out;
    const BoardingGeometry& q = b.geometry;
    const float d = pace(b);
    const float from = b.elapsed * d, to = (b.elapsed + dt) * d;
    for (const CueAt& c : stage_cues(q, b.stage))
        if ((from < c.time && c.time <= to) || (from == 0.0f && c.time == 0.0f)) out.cues.push_back(c.cue);
    b.elapsed += dt;
    if (b.stage == BoardingStage::Seated) b.seated_time += dt;
    if (b.eject != 2) {
        const bool doors = door_class(q.cls);
        const float a = doors ? 1.55f : 0.8f, base = doors ? 2.75f : 2.0f;
        const float old = b.eject_time, now = old + dt * d;
        b.eject_time = now;
        if (old < a && a <= now) out.occupant_cues.push_back(BoardingCue::JackFall);
        if (b.eject == 1 && old < base + 0.15f && base + 0.15f <= now)
            out.occupant_cues.push_back(BoardingCue::PunchHit);
        if (now >= base + (b.eject == 1 ? 0.6f : 0.35f)) {
            const float s = doors ? -q.side : q.side;
            out.released_id = b.occupant;
            out.released = b.eject;
            out.released_dir =
                b.eject == 1 ? glm::vec3(0.0f, 0.0f, s) : glm::vec3(-0.5f, 0.0f, -s) / std::sqrt(1.25f);
            b.released_id = b.occupant;
            b.eject = 2;
        }
    }
    if (boarding_stage_duration(q, b.stage) <= b.elapsed * d) {
        switch (b.stage) {
            case BoardingStage::OpenDoor:
                b.stage = BoardingStage::GetIn;
                b.elapsed = 0.0f;
                break;
            case BoardingStage::GetIn:
            case BoardingStage::Jack:
                b.stage = BoardingStage::Seated;
                b.elapsed = 0.0f;
                b.seated_time = 0.0f;
                break;
            case BoardingStage::GetOut:
            case BoardingStage::BailOut:
                out.finished = 1;
                break;
            default:
                break;
        }
    }
    return out;
}

RiderPose approach_pose(const BoardingGeometry& q) {
    RiderPose p;
    p.facing = approach_facing(q);
    const glm::vec3 stand = boarding_stand_point(q), r = right_of(p.facing);
    p.right_foot = target(stand + 0.11f * r, 1.0f);
    p.left_foot = target(stand - 0.11f * r, 1.0f);
    return p;
}

RiderPose open_door_pose(const BoardingGeometry& q, float t) {
    RiderPose p = approach_pose(q);
    glm::vec3 step{-0.06f, 0.0f, 0.18f * q.side};
    if (q.has_door) {
        p.door = 0.3f * win(t, 0.3f, 0.48f) + 0.45f * win(t, 0.46f, 0.8f);
        const bool left_hand = glm::dot(right_of(p.facing), glm::vec3(0.0f, 0.0f, q.side)) >= 0.0f;
        const glm::vec4 hand =
            target(on_door(q, q.handle, p.door), win(t, 0.02f, 0.3f) * (1.0f - win(t, 0.46f, 0.58f)));
        (left_hand ? p.left_hand : p.right_hand) = hand;
        step = 0.06f * flat_unit(q.handle - q.hinge, {-1.0f, 0.0f, 0.0f}) +
               glm::vec3(0.0f, 0.0f, 0.18f * q.side);
    }
    // The foot away from the vehicle steps first.
    const bool right_away = (p.right_foot.z - p.left_foot.z) * q.side >= 0.0f;
    const auto move = [&](glm::vec4& foot, float a, float b) {
        foot = target(at(foot) + step * win(t, a, b) + glm::vec3(0.0f, lift(t, a, b, 0.09f), 0.0f), 1.0f);
    };
    move(right_away ? p.right_foot : p.left_foot, 0.34f, 0.56f);
    move(right_away ? p.left_foot : p.right_foot, 0.5f, 0.72f);
    p.torso.x = key_track(t, {{0.0f, 0.05f}, {0.3f, 0.22f}, {0.62f, 0.12f}, {0.85f, 0.06f}});
    p.head.x = key_track(t, {{0.0f, 0.0f}, {0.3f, -0.2f}, {0.7f, 0.0f}});
    return p;
}

RiderPose saddle_get_in_pose(const BoardingGeometry& q, float t) {
    RiderPose p;
    p.facing = {1.0f, 0.0f, 0.0f};
    const glm::vec3 s = q.seat, stand = boarding_stand_point(q);
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    const bool right_outer = q.side > 0.0f;
    const glm::vec4 outer_hand = target(right_outer ? right_grip : left_grip, win(t, 0.0f, 0.25f));
    const glm::vec4 inner_hand = target(right_outer ? left_grip : right_grip, win(t, 0.35f, 0.65f));
    p.right_hand = right_outer ? outer_hand : inner_hand;
    p.left_hand = right_outer ? inner_hand : outer_hand;
    const glm::vec3 right_start = stand + glm::vec3(0.0f, 0.0f, 0.11f),
                    left_start = stand - glm::vec3(0.0f, 0.0f, 0.11f);
    const glm::vec3 inner_start = right_outer ? left_start : right_start;
    const glm::vec3 outer_start = right_outer ? right_start : left_start;
    const glm::vec3 over{s.x - 0.4f, s.y + 0.32f, s.z + 0.05f * q.side};
    const glm::vec3 peg{s.x + 0.12f, q.low, s.z - 0.228f * q.side};
    const glm::vec3 inner =
        glm::mix(glm::mix(inner_start, over, win(t, 0.3f, 0.55f)), peg, win(t, 0.55f, 0.8f));
    const glm::vec3 outer_end{s.x + 0.12f, q.ground, s.z + 0.26f * q.side};
    const glm::vec3 outer = glm::mix(outer_start, outer_end, win(t, 0.42f, 0.66f)) +
                            glm::vec3(0.0f, lift(t, 0.42f, 0.66f, 0.08f), 0.0f);
    p.right_foot = target(right_outer ? outer : inner, 1.0f);
    p.left_foot = target(right_outer ? inner : outer, 1.0f);
    const glm::vec3 hip0{s.x - 0.05f, q.ground + 0.675f, s.z + q.side * (q.reach + 0.4f)};
    const glm::vec3 hip1{s.x, s.y, s.z + 0.2f * q.side};
    p.seat_point = glm::mix(glm::mix(hip0, hip1, win(t, 0.3f, 0.58f)), s, win(t, 0.58f, 0.82f));
    p.seat_blend = win(t, 0.3f, 0.55f);
    p.right_thigh = p.left_thigh = 1.2f * win(t, 0.3f, 0.55f);
    p.right_shin = p.left_shin = -1.3f * win(t, 0.3f, 0.55f);
    p.torso.x = key_track(t, {{0.0f, 0.05f}, {0.25f, 0.2f}, {0.55f, 0.42f}, {1.0f, 0.35f}});
    p.torso.z = q.side * key_track(t, {{0.25f, 0.0f}, {0.5f, 0.18f}, {0.85f, 0.0f}});
    p.head.x = key_track(t, {{0.5f, 0.0f}, {0.8f, 0.2f}});
    return p;
}

namespace {

// Down through a hatch from the top of its ladder: the lid swung open and pulled shut over the
// rider, the feet onto the rim and down inside, the body lowered into the seat.
RiderPose hatch_seat_in(const BoardingGeometry& q, RiderPose p, float u) {
    const glm::vec3 s = q.seat;
    const float leg = forward_leg(q);
    p.door = win(u, 0.0f, 0.3f) * (1.0f - win(u, 0.55f, 0.9f));
    const bool lid_right = q.side < 0.0f;
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    // The lid's inner point, turned with the lid as the rider pulls it shut.
    const glm::vec3 lid = on_door(q, q.hinge + 0.55f * (q.handle - q.hinge) - glm::vec3(0.0f, 0.05f, 0.0f),
                                  1.0f - win(u, 0.55f, 0.9f));
    const float let_go = 1.0f - win(u, 0.05f, 0.25f);
    glm::vec4& lid_hand = lid_right ? p.right_hand : p.left_hand;
    glm::vec4& other = lid_right ? p.left_hand : p.right_hand;
    const glm::vec3 lid_grip = lid_right ? right_grip : left_grip,
                    other_grip = lid_right ? left_grip : right_grip;
    lid_hand = u < 0.35f ? target(at(lid_hand), let_go)
                         : target(glm::mix(lid, lid_grip, win(u, 0.95f, 1.2f)), win(u, 0.35f, 0.5f));
    other = u < 0.95f ? target(at(other), let_go) : target(other_grip, win(u, 0.95f, 1.2f));
    const bool lead_right = q.side < 0.0f;
    const auto down = [&](glm::vec3 from, bool right, float a1, float b1, float a2, float b2, float a3,
                          float b3) {
        const float z = 0.11f * own(right);
        const glm::vec3 rim{s.x - 0.1f, q.top, s.z + z + 0.42f * q.side};
        const glm::vec3 inside{s.x, q.low, s.z + z};
        const glm::vec3 seated{s.x + leg, q.low, s.z + 0.12f * own(right)};
        return stepped(stepped(stepped(from, rim, u, a1, b1, 0.12f), inside, u, a2, b2, 0.1f), seated, u, a3,
                       b3, 0.1f);
    };
    const glm::vec3 rf = at(p.right_foot), lf = at(p.left_foot);
    const glm::vec3 lead = down(lead_right ? rf : lf, lead_right, 0.0f, 0.22f, 0.45f, 0.7f, 0.98f, 1.15f);
    const glm::vec3 trail = down(lead_right ? lf : rf, !lead_right, 0.12f, 0.34f, 0.52f, 0.76f, 1.02f, 1.2f);
    p.right_foot = target(lead_right ? lead : trail, 1.0f);
    p.left_foot = target(lead_right ? trail : lead, 1.0f);
    const glm::vec3 nr = at(p.right_foot), nl = at(p.left_foot);
    const glm::vec3 carried{(nr.x + nl.x) / 2.0f, std::min(nr.y, nl.y) + 0.6f, (nr.z + nl.z) / 2.0f};
    p.seat_point =
        glm::mix(glm::mix(carried, {s.x, q.low + 0.62f, s.z}, win(u, 0.45f, 0.85f)), s, win(u, 0.98f, 1.15f));
    p.seat_blend = 1.0f;
    const float turn = win(u, 0.0f, 0.35f);
    p.facing = flat_unit({turn, 0.0f, -q.side * (1.0f - turn)});
    p.right_thigh = p.left_thigh = 1.45f * win(u, 0.95f, 1.15f);
    p.right_shin = p.left_shin = -1.45f * win(u, 0.95f, 1.15f);
    p.torso.x = key_track(u, {{0.0f, 0.1f}, {0.4f, 0.3f}, {0.75f, 0.15f}, {1.1f, 0.05f}});
    p.head = glm::vec2(0.0f);
    return p;
}

}  // namespace

RiderPose ladder_get_in_pose(const BoardingGeometry& q, float t) {
    RiderPose p;
    const bool cockpit = q.cls == BoardClass::Cockpit;
    t = std::min(t, boarding_stage_duration(q, BoardingStage::GetIn));
    const float h = cockpit ? 0.32f : 0.42f;
    const uint32_t m = ladder_steps(q);
    const float lead = cockpit ? 0.7f : 0.0f, T = t - lead;
    const glm::vec3 s = q.seat, f0{0.0f, 0.0f, -q.side};
    const RiderPose start = approach_pose(q);
    const float x0 = s.x - 0.15f, zl = s.z + q.side * (q.reach + 0.12f);
    const auto grip = [&](bool right, float y) {
        return glm::vec3(x0 + (right ? 0.2f : -0.2f) * q.side, y, zl - 0.02f * q.side);
    };
    const auto rung = [&](bool right, float y) {
        return glm::vec3(x0 + (right ? 0.12f : -0.12f) * q.side, y, zl + 0.02f * q.side);
    };
    p.facing = f0;
    p.torso.x = 0.1f;
    p.head.x = 0.25f;
    glm::vec3 right_foot = at(start.right_foot), left_foot = at(start.left_foot);
    glm::vec3 right_hand = grip(true, q.ground + 0.95f), left_hand = grip(false, q.ground + 0.95f + h / 2.0f);
    glm::vec3 shown_rf = right_foot, shown_lf = left_foot, shown_rh = right_hand, shown_lh = left_hand;
    const float climb = 0.34f * float(m);
    for (uint32_t k = 0; k < m; ++k) {
        const float c = std::clamp((T - 0.34f * float(k)) / 0.272f, 0.0f, 1.0f);
        const float height = std::min(q.ground + float(k + 1) * h, q.top);
        const bool even = k % 2 == 0;
        glm::vec3& foot = even ? right_foot : left_foot;
        glm::vec3& hand = even ? left_hand : right_hand;
        foot = glm::mix(foot, rung(even, height), smoothstep01(c));
        hand = glm::mix(hand, grip(!even, height + 0.95f), smoothstep01(c));
        if (c > 0.0f && c < 1.0f) {
            (even ? shown_rf : shown_lf) = foot + glm::vec3(0.0f, 0.1f * std::sin(kPi * c), 0.0f);
            (even ? shown_lh : shown_rh) = hand + glm::vec3(0.0f, 0.04f * std::sin(kPi * c), 0.0f);
        } else {
            (even ? shown_rf : shown_lf) = foot;
            (even ? shown_lh : shown_rh) = hand;
        }
    }
    const float hand_weight = smoothstep01((T + 0.2f) / 0.35f);
    p.right_foot = target(shown_rf, 1.0f);
    p.left_foot = target(shown_lf, 1.0f);
    p.right_hand = target(shown_rh, hand_weight);
    p.left_hand = target(shown_lh, hand_weight);
    const auto climbing_hip = [&](glm::vec3 a, glm::vec3 b) {
        return glm::vec3((a.x + b.x) / 2.0f, std::min(a.y, b.y) + 0.6f, (a.z + b.z) / 2.0f + 0.18f * q.side);
    };
    p.seat_point = climbing_hip(shown_rf, shown_lf);
    p.seat_blend = smoothstep01((T + 0.1f) / 0.35f);
    p.door = cockpit ? 1.0f : 0.0f;
    if (cockpit && T < 0.0f) {
        // The canopy pushed up from the ground by the left hand, whatever the side.
        p.door = win(t, 0.28f, 0.7f);
        const float push = win(t, 0.0f, 0.25f) * (1.0f - win(t, 0.4f, 0.55f));
        p.left_hand = target(glm::vec3(s.x - 0.45f, q.ground + 1.2f, s.z + q.side * (q.reach + 0.02f)),
                             std::max(push, hand_weight));
        p.right_hand.w = 0.0f;
        return p;
    }
    if (T <= climb) return p;
    if (!cockpit) return hatch_seat_in(q, p, T - climb);
    // Over the sill and down into the seat.
    const float u = T - climb;
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    const auto hands = [&](glm::vec4& hand, glm::vec3 place) {
        hand = u < 0.7f ? target(at(hand), 1.0f - win(u, 0.15f, 0.4f)) : target(place, win(u, 0.7f, 1.05f));
    };
    hands(p.right_hand, right_grip);
    hands(p.left_hand, left_grip);
    const float sill = std::max(q.top, q.seat.y);
    const bool right_leads = q.side < 0.0f;
    const auto over = [&](glm::vec3 foot, bool right, float a1, float b1, float a2, float b2) {
        const glm::vec3 up{(foot.x + s.x) / 2.0f, sill + 0.35f, s.z + q.side * q.reach};
        const glm::vec3 well{s.x + forward_leg(q), q.low, s.z + (right ? 0.12f : -0.12f)};
        return glm::mix(glm::mix(foot, up, win(u, a1, b1)), well, win(u, a2, b2));
    };
    const glm::vec3 rf = over(shown_rf, true, right_leads ? 0.2f : 0.45f, right_leads ? 0.45f : 0.7f,
                              right_leads ? 0.45f : 0.7f, right_leads ? 0.85f : 1.0f);
    const glm::vec3 lf = over(shown_lf, false, right_leads ? 0.45f : 0.2f, right_leads ? 0.7f : 0.45f,
                              right_leads ? 0.7f : 0.45f, right_leads ? 1.0f : 0.85f);
    p.right_foot = target(rf, 1.0f);
    p.left_foot = target(lf, 1.0f);
    p.seat_point = key_track3(u, {{0.0f, p.seat_point},
                                  {0.4f, {s.x, sill + 0.45f, s.z + q.side * q.reach}},
                                  {0.75f, {s.x, s.y + 0.1f, s.z}},
                                  {0.9f, s}});
    p.seat_blend = 1.0f;
    p.facing = flat_unit(
        key_track3(u, {{0.0f, f0}, {0.35f, flat_unit({1.0f, 0.0f, -q.side})}, {0.75f, {1.0f, 0.0f, 0.0f}}}));
    p.right_thigh = p.left_thigh = 1.45f * smoothstep01(2.0f * u - 1.0f);
    p.right_shin = p.left_shin = -1.45f * smoothstep01(2.0f * u - 1.0f);
    p.torso.x = key_track(u, {{0.0f, 0.1f}, {0.4f, 0.4f}, {0.9f, 0.1f}});
    p.head = glm::vec2(0.0f);
    p.door = 1.0f - win(u, 0.9f, 1.25f);
    return p;
}

RiderPose car_get_in_pose(const BoardingGeometry& q, float t) {
    RiderPose p;
    const glm::vec3 s = q.seat;
    const float g = q.ground, leg = forward_leg(q);
    const bool near_right = q.side < 0.0f;
    p.door = q.has_door ? 0.75f * (1.0f - win(t, 0.78f, 1.38f)) : 0.0f;
    p.seat_blend = win(t, 0.35f, 0.62f);
    p.right_thigh = p.left_thigh = 1.45f * p.seat_blend;
    p.right_shin = p.left_shin = -1.45f * p.seat_blend;
    p.seat_point = key_track3(t, {{0.35f, {s.x, g + 0.675f, s.z + q.side * (q.reach + 0.15f)}},
                                  {0.62f, {s.x, s.y + 0.02f, s.z + 0.42f * q.side}},
                                  {0.9f, {s.x, s.y, s.z + 0.1f * q.side}},
                                  {1.05f, s}});
    p.facing = flat_unit(key_track3(t, {{0.0f, approach_facing(q)},
                                        {0.32f, {1.0f, 0.0f, 0.0f}},
                                        {0.6f, flat_unit({1.0f, 0.0f, 0.9f * q.side})},
                                        {1.0f, {1.0f, 0.0f, 0.0f}}}));
    const RiderPose start = door_start(q);
    const auto foot = [&](bool right, float a1, float b1, float up1, glm::vec3 sill, float a2, float b2,
                          float up2) {
        const glm::vec3 from = at(right ? start.right_foot : start.left_foot);
        const glm::vec3 beside = sill + glm::vec3(0.0f, 0.0f, 0.11f * own(right));
        const glm::vec3 well{s.x + leg, q.low, s.z + 0.12f * own(right)};
        return target(stepped(stepped(from, beside, t, a1, b1, up1), well, t, a2, b2, up2), 1.0f);
    };
    const glm::vec4 near_foot = foot(near_right, 0.0f, 0.25f, 0.1f,
                                     {s.x - 0.08f, g, s.z + q.side * (q.reach + 0.15f)}, 0.6f, 0.9f, 0.22f);
    const glm::vec4 far_foot = foot(!near_right, 0.18f, 0.42f, 0.1f,
                                    {s.x, g, s.z + q.side * (q.reach + 0.19f)}, 0.72f, 0.98f, 0.25f);
    (near_right ? p.right_foot : p.left_foot) = near_foot;
    (near_right ? p.left_foot : p.right_foot) = far_foot;
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    const glm::vec3 near_grip = near_right ? right_grip : left_grip,
                    far_grip = near_right ? left_grip : right_grip;
    const glm::vec3 pull = q.has_door ? inner_handle(q, p.door) : near_grip;
    (near_right ? p.right_hand : p.left_hand) =
        target(glm::mix(pull, near_grip, win(t, 1.36f, 1.45f)), win(t, 0.6f, 0.78f));
    (near_right ? p.left_hand : p.right_hand) = target(far_grip, win(t, 0.9f, 1.3f));
    p.torso.x = key_track(t, {{0.25f, 0.05f}, {0.5f, 0.45f}, {0.72f, 0.4f}, {0.95f, 0.12f}, {1.2f, 0.04f}});
    p.torso.z = -q.side * key_track(t, {{0.6f, 0.0f}, {0.8f, 0.2f}, {1.1f, 0.1f}, {1.35f, 0.0f}});
    p.head.x = key_track(t, {{0.4f, 0.0f}, {0.55f, -0.35f}, {0.8f, -0.2f}, {1.0f, -0.04f}});
    return p;
}

RiderPose cab_get_in_pose(const BoardingGeometry& q, float t) {
    RiderPose p;
    const glm::vec3 s = q.seat;
    const float leg = forward_leg(q);
    p.door = q.has_door ? 0.75f * (1.0f - win(t, 1.7f, 1.95f)) : 0.0f;
    // The foot farther from the cab leads the climb.
    const bool lead_right = q.side > 0.0f;
    const RiderPose start = door_start(q);
    const auto climb = [&](bool right, float a1, float b1, float x1, float a2, float b2, float x2, float a3,
                           float b3) {
        const glm::vec3 from = at(right ? start.right_foot : start.left_foot);
        const glm::vec3 step{s.x + x1, q.top, s.z + q.side * (q.reach + 0.12f)};
        const glm::vec3 in{s.x + x2, q.low, s.z + q.side * (q.reach - 0.18f)};
        const glm::vec3 seated{s.x + leg, q.low, s.z + 0.12f * own(right)};
        return stepped(stepped(stepped(from, step, t, a1, b1, 0.15f), in, t, a2, b2, 0.18f), seated, t, a3,
                       b3, 0.15f);
    };
    const glm::vec3 lead = climb(lead_right, 0.2f, 0.48f, 0.1f, 0.7f, 0.98f, 0.12f, 1.35f, 1.6f);
    const glm::vec3 trail = climb(!lead_right, 0.5f, 0.8f, -0.12f, 0.98f, 1.22f, -0.1f, 1.42f, 1.68f);
    p.right_foot = target(lead_right ? lead : trail, 1.0f);
    p.left_foot = target(lead_right ? trail : lead, 1.0f);
    const glm::vec3 rf = at(p.right_foot), lf = at(p.left_foot);
    const glm::vec3 carried{(rf.x + lf.x) / 2.0f, std::min(rf.y, lf.y) + 0.6f,
                            (rf.z + lf.z) / 2.0f + 0.06f * q.side};
    p.seat_point = glm::mix(glm::mix(carried, {s.x, s.y + 0.08f, s.z + 0.25f * q.side}, win(t, 1.1f, 1.4f)),
                            s, win(t, 1.4f, 1.6f));
    p.seat_blend = win(t, 0.2f, 0.45f);
    p.right_thigh = p.left_thigh = 1.45f * win(t, 1.3f, 1.6f);
    p.right_shin = p.left_shin = -1.45f * win(t, 1.3f, 1.6f);
    const bool grab_right = q.side < 0.0f;
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    const glm::vec3 grab_grip = grab_right ? right_grip : left_grip,
                    other_grip = grab_right ? left_grip : right_grip;
    const float lo = std::min(q.hinge.x, q.handle.x), hi = std::max(q.hinge.x, q.handle.x);
    const float g = q.ground;
    const glm::vec3 grab{std::clamp(s.x - 0.3f, lo, hi),
                         std::clamp(p.seat_point.y + 0.6f, g + 1.3f, std::max(q.low + 0.9f, g + 1.3f)),
                         s.z + q.side * (q.reach + 0.05f)};
    (grab_right ? p.right_hand : p.left_hand) =
        t < 1.55f ? target(grab, win(t, 0.0f, 0.22f) * (1.0f - win(t, 1.0f, 1.2f)))
                  : target(grab_grip, win(t, 1.55f, 1.8f));
    (grab_right ? p.left_hand : p.right_hand) =
        t < 1.55f ? target(q.grip + glm::vec3(-0.05f, 0.0f, 0.1f * q.side),
                           0.85f * win(t, 0.55f, 0.85f) * (1.0f - win(t, 1.4f, 1.55f)))
                  : target(glm::mix(q.has_door ? inner_handle(q, p.door) : other_grip, other_grip,
                                    win(t, 1.88f, 2.05f)),
                           std::max(0.85f * (1.0f - win(t, 1.4f, 1.55f)), win(t, 1.5f, 1.7f)));
    p.facing = flat_unit(key_track3(t, {{0.0f, approach_facing(q)},
                                        {0.3f, {0.4f, 0.0f, -q.side}},
                                        {1.0f, {0.2f, 0.0f, -q.side}},
                                        {1.35f, {1.0f, 0.0f, 0.6f * q.side}},
                                        {1.6f, {1.0f, 0.0f, 0.0f}}}));
    p.torso.x = key_track(t, {{0.2f, 0.05f}, {0.6f, 0.3f}, {1.0f, 0.25f}, {1.4f, 0.3f}, {1.7f, 0.05f}});
    return p;
}

RiderPose car_kerb_pose(const BoardingGeometry& q) {
    RiderPose p;
    const glm::vec3 s = q.seat;
    const glm::vec3 hip{s.x + 0.08f, q.ground + 0.675f, s.z + q.side * (q.reach + 0.15f)};
    p.facing = flat_unit({0.15f, 0.0f, q.side});
    const glm::vec3 r = right_of(p.facing), feet{hip.x, q.ground, hip.z};
    p.right_foot = target(feet + 0.11f * r, 1.0f);
    p.left_foot = target(feet - 0.11f * r, 1.0f);
    p.seat_point = hip;
    p.door = 0.75f;
    const bool near_right = q.side < 0.0f;
    (near_right ? p.right_hand : p.left_hand) = target(inner_handle(q, 0.75f), 0.0f);
    (near_right ? p.left_hand : p.right_hand) = target(q.grip, 0.0f);
    p.torso.x = 0.06f;
    return p;
}

RiderPose cab_kerb_pose(const BoardingGeometry& q) {
    RiderPose p = cab_get_in_pose(q, 0.0f);
    p.door = 0.75f;
    p.right_hand.w = p.left_hand.w = 0.0f;
    p.torso.x = 0.05f;
    return p;
}

RiderPose car_get_out_pose(const BoardingGeometry& q, float t) {
    RiderPose p;
    t = std::clamp(t, 0.0f, 1.02f);
    const glm::vec3 s = q.seat;
    p.door = q.has_door ? 0.3f * win(t, 0.22f, 0.42f) + 0.45f * win(t, 0.4f, 0.62f) : 0.0f;
    const bool near_right = q.side < 0.0f;
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    const glm::vec3 near_grip = near_right ? right_grip : left_grip,
                    far_grip = near_right ? left_grip : right_grip;
    const glm::vec3 push = q.has_door ? inner_handle(q, p.door) : near_grip;
    (near_right ? p.right_hand : p.left_hand) =
        target(glm::mix(near_grip, push, win(t, 0.0f, 0.22f)), 1.0f - win(t, 0.4f, 0.52f));
    (near_right ? p.left_hand : p.right_hand) = target(far_grip, 1.0f - win(t, 0.45f, 0.7f));
    p.seat_blend = 1.0f - win(t, 0.72f, 1.0f);
    p.right_thigh = p.left_thigh = 1.45f * p.seat_blend;
    p.right_shin = p.left_shin = -1.45f * p.seat_blend;
    const RiderPose kerb = car_kerb_pose(q);
    p.seat_point = key_track3(
        t, {{0.4f, s}, {0.62f, {s.x, s.y + 0.02f, s.z + 0.42f * q.side}}, {0.95f, kerb.seat_point}});
    const glm::vec3 out = flat_unit({1.0f, 0.0f, q.side}), away = flat_unit({0.15f, 0.0f, q.side});
    p.facing = flat_unit(glm::mix(glm::mix(glm::vec3(1.0f, 0.0f, 0.0f), out, win(t, 0.3f, 0.62f)), away,
                                  win(t, 0.62f, 0.95f)));
    // The feet leave the footwell for the kerb, the near one first.
    const float leg = forward_leg(q);
    const auto foot = [&](bool right, float a, float b) {
        const glm::vec3 well{s.x + leg, q.low, s.z + 0.12f * own(right)};
        return target(stepped(well, at(right ? kerb.right_foot : kerb.left_foot), t, a, b, 0.15f), 1.0f);
    };
    (near_right ? p.right_foot : p.left_foot) = foot(near_right, 0.45f, 0.75f);
    (near_right ? p.left_foot : p.right_foot) = foot(!near_right, 0.62f, 0.95f);
    p.torso.x = key_track(t, {{0.4f, 0.05f}, {0.65f, 0.45f}, {0.9f, 0.22f}, {1.02f, 0.06f}});
    p.head.x = -0.3f * win(t, 0.4f, 0.6f) + 0.3f * win(t, 0.6f, 0.95f);
    return p;
}

RiderPose door_close_pose(const BoardingGeometry& q, const RiderPose& start, float t) {
    RiderPose p = start;
    p.door = 0.75f * (1.0f - win(t, 0.24f, 0.52f));
    p.seat_blend = 0.0f;
    const glm::vec3 outer = q.hinge + 0.72f * (q.handle - q.hinge) + glm::vec3(0.0f, 0.0f, 0.07f * q.side);
    const glm::vec3 P = on_door(q, outer, 0.75f);
    const glm::vec3 M = (at(start.right_foot) + at(start.left_foot)) / 2.0f;
    p.facing =
        flat_unit(glm::mix(start.facing, flat_unit(P - M, start.facing), win(t, 0.0f, 0.2f)), start.facing);
    const bool right = glm::dot(right_of(start.facing), P - M) > 0.0f;
    glm::vec3 reach = 0.25f * (P - M);
    reach.y = 0.0f;
    glm::vec4& foot = right ? p.right_foot : p.left_foot;
    foot = target(stepped(at(foot), at(foot) + reach, t, 0.02f, 0.22f, 0.08f), 1.0f);
    (right ? p.right_hand : p.left_hand) =
        target(on_door(q, outer, p.door), win(t, 0.04f, 0.24f) * (1.0f - win(t, 0.46f, 0.58f)));
    (right ? p.left_hand : p.right_hand).w = 0.0f;
    p.torso.x = key_track(t, {{0.0f, 0.05f}, {0.24f, 0.2f}, {0.5f, 0.1f}, {0.6f, 0.04f}});
    return p;
}

RiderPose open_get_in_pose(const BoardingGeometry& q, float t) {
    RiderPose p;
    p.facing = {1.0f, 0.0f, 0.0f};
    const glm::vec3 s = q.seat, stand = boarding_stand_point(q);
    const float g = q.ground, leg = forward_leg(q), E = std::max(s.y + 0.25f, g + 0.75f);
    const bool outer_right = q.side > 0.0f;
    const auto [right_grip, left_grip] = boarding_hand_points(q, 0.0f);
    const glm::vec3 outer_grip = outer_right ? right_grip : left_grip,
                    inner_grip = outer_right ? left_grip : right_grip;
    const glm::vec3 edge_hold{s.x - 0.05f, std::max(s.y + 0.25f, g + 0.9f), s.z + q.side * q.reach};
    const float outer_w =
        t < 0.22f ? win(t, 0.0f, 0.2f) : 1.0f - 0.2f * win(t, 0.22f, 0.26f) * (1.0f - win(t, 0.8f, 0.88f));
    (outer_right ? p.right_hand : p.left_hand) =
        target(glm::mix(edge_hold, outer_grip, win(t, 0.22f, 0.85f)), outer_w);
    (outer_right ? p.left_hand : p.right_hand) = target(inner_grip, win(t, 0.4f, 0.8f));
    const glm::vec3 edge{s.x - 0.05f, E + 0.15f, s.z + q.side * q.reach};
    const auto well = [&](bool right) { return glm::vec3(s.x + leg, q.low, s.z + 0.12f * own(right)); };
    const auto start = [&](bool right) { return stand + glm::vec3(0.0f, 0.0f, 0.11f * own(right)); };
    const glm::vec3 inner =
        glm::mix(glm::mix(glm::mix(start(!outer_right), edge, win(t, 0.18f, 0.32f)),
                          glm::vec3(s.x + 0.1f, q.low, s.z + 0.05f * q.side), win(t, 0.32f, 0.45f)),
                 well(!outer_right), win(t, 0.45f, 0.8f));
    const glm::vec3 outer = glm::mix(glm::mix(start(outer_right), edge, win(t, 0.42f, 0.6f)),
                                     well(outer_right), win(t, 0.6f, 0.88f));
    p.right_foot = target(outer_right ? outer : inner, 1.0f);
    p.left_foot = target(outer_right ? inner : outer, 1.0f);
    const glm::vec3 hip0{s.x - 0.05f, g + 0.675f, s.z + q.side * (q.reach + 0.15f)};
    const glm::vec3 hip1{s.x, std::max(s.y + 0.3f, g + 0.6f), s.z + q.side * q.reach};
    p.seat_point = glm::mix(glm::mix(hip0, hip1, win(t, 0.3f, 0.55f)), s, win(t, 0.55f, 0.82f));
    p.seat_blend = win(t, 0.3f, 0.5f);
    p.right_thigh = p.left_thigh = 1.45f * win(t, 0.6f, 0.9f);
    p.right_shin = p.left_shin = -1.45f * win(t, 0.6f, 0.9f);
    p.torso.x = key_track(t, {{0.0f, 0.05f}, {0.2f, 0.3f}, {0.5f, 0.35f}, {0.8f, 0.1f}});
    return p;
}

RiderPose riding_pose(const BoardingGeometry& q, float steer, float speed, float jolt, float ts) {
    return settled_rider_pose(q.seat, q.low, q.cls == BoardClass::Saddle, boarding_hand_points(q, steer),
                              steer, speed, jolt, ts);
}

RiderPose stand_up_pose(float u, glm::vec3 lying, glm::vec3 f, float g) {
    RiderPose p;
    const glm::vec3 r = flat_unit(right_of(f), {0.0f, 0.0f, 1.0f});
    p.lean = (1.0f - smoothstep01(u / 0.55f)) * kPi / 2.0f;
    glm::vec3 risen = lying + 0.35f * f;
    p.seat_point = key_track3(u, {{0.0f, lying},
                                  {0.35f, lying + 0.15f * f + glm::vec3(0.0f, 0.22f, 0.0f)},
                                  {0.6f, {risen.x, g + 0.486f, risen.z}},
                                  {0.8f, {risen.x, g + 0.675f, risen.z}}});
    p.seat_blend = 1.0f - win(u, 0.62f, 0.8f);
    const float hands = 0.85f * win(u, 0.05f, 0.2f) * (1.0f - win(u, 0.45f, 0.6f));
    const glm::vec3 palm = lying - 0.1f * f;
    p.right_hand = target({palm.x + 0.3f * r.x, g, palm.z + 0.3f * r.z}, hands);
    p.left_hand = target({palm.x - 0.3f * r.x, g, palm.z - 0.3f * r.z}, hands);
    const float feet = win(u, 0.15f, 0.38f);
    p.right_foot = target({risen.x + 0.11f * r.x, g, risen.z + 0.11f * r.z}, feet);
    p.left_foot = target({risen.x - 0.11f * r.x, g, risen.z - 0.11f * r.z}, feet);
    p.right_thigh = p.left_thigh = 0.4f;
    p.right_shin = p.left_shin = -0.6f;
    p.facing = f;
    p.torso.x = key_track(u, {{0.0f, 0.0f}, {0.35f, 0.7f}, {0.6f, 0.5f}, {0.8f, 0.08f}});
    p.head.x = key_track(u, {{0.0f, 0.3f}, {0.4f, -0.2f}, {0.8f, 0.0f}});
    return p;
}

RiderPose bail_out_pose(const BoardingGeometry& q, float v, float t) {
    const glm::vec3 s = q.seat;
    // The body skids to rest at 6 m/s² while the vehicle carries on at v.
    const float skid = std::min(t, std::max(std::abs(v) / 6.0f, 0.001f));
    const float sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
    const glm::vec3 offset{v * skid - 3.0f * sign * skid * skid - v * t, 0.0f, 0.0f};
    const glm::vec3 lying{s.x, q.ground + 0.13f, s.z + q.side * (q.reach + 1.8f)};
    if (t >= 1.2f) {
        RiderPose p = stand_up_pose(std::min((t - 1.2f) / 0.7f * 0.8f, 0.8f), lying + offset,
                                    {0.0f, 0.0f, -q.side}, q.ground);
        p.door = door_class(q.cls) && q.has_door ? 1.0f : 0.0f;
        return p;
    }
    RiderPose p = riding_pose(q, 0.0f, 0.0f, 0.0f, t);
    p.door = door_class(q.cls) && q.has_door ? win(t, 0.0f, 0.15f) : 0.0f;
    p.seat_point = offset + key_track3(t, {{0.0f, s},
                                           {0.25f, s + glm::vec3(0.0f, 0.25f, 0.9f * q.side)},
                                           {0.5f, {s.x, q.ground + 0.45f, s.z + q.side * (q.reach + 1.4f)}},
                                           {0.75f, lying}});
    p.seat_blend = 1.0f;
    p.right_hand.w = p.left_hand.w = p.right_foot.w = p.left_foot.w = 0.0f;
    p.facing = flat_unit(
        glm::mix(glm::vec3(1.0f, 0.0f, 0.0f), flat_unit({0.5f, 0.0f, q.side}), win(t, 0.0f, 0.25f)));
    p.lean = t < 0.3f ? -0.5f * win(t, 0.0f, 0.3f) : -0.5f - 4.212389f * win(t, 0.3f, 0.9f);
    const float thigh = t < 0.4f   ? 1.45f + 0.25f * win(t, 0.0f, 0.4f)
                        : t < 1.0f ? 1.7f - 1.3f * win(t, 0.4f, 0.9f)
                                   : 0.4f;
    const float shin = t < 0.4f   ? -1.45f - 0.55f * win(t, 0.0f, 0.4f)
                       : t < 1.0f ? -2.0f + 1.7f * win(t, 0.4f, 0.9f)
                                  : -0.3f;
    const float arm = t < 0.4f   ? 1.0f + 1.2f * win(t, 0.0f, 0.4f)
                      : t < 1.0f ? 2.2f - 1.7f * win(t, 0.4f, 0.9f)
                                 : 0.5f;
    p.right_thigh = p.left_thigh = thigh;
    p.right_shin = p.left_shin = shin;
    p.right_arm = {arm, 0.0f, 0.4f};
    p.left_arm = {arm, 0.0f, -0.4f};
    p.torso = glm::vec3(0.0f);
    p.head = {t < 0.4f   ? -0.5f * win(t, 0.0f, 0.4f)
              : t < 1.0f ? -0.5f + 0.7f * win(t, 0.4f, 0.9f)
                         : 0.2f,
              0.0f};
    return p;
}

glm::mat4 bail_out_frame(const Boarding& b, const glm::mat4& frame_at_bail) {
    const float t = std::min(b.elapsed, boarding_stage_duration(b.geometry, BoardingStage::BailOut));
    return glm::translate(frame_at_bail, glm::vec3(b.bail_speed * t, 0.0f, 0.0f));
}

RiderPose occupant_pose(const BoardingGeometry& q, float t, bool fights) {
    RiderPose p = riding_pose(q, 0.0f, 0.0f, 0.0f, t);
    const glm::vec3 s = q.seat;
    const float g = q.ground;
    const bool doors = door_class(q.cls);
    const float up = doors ? 2.75f : 2.0f;
    if (t >= up) {
        // Standing again: a fighter raises his guard and punches, a runner looks away.
        const float u = t - up;
        const glm::vec3 lying =
            doors ? glm::vec3(s.x - 0.3f * flat_unit(q.handle - q.hinge, {-1.0f, 0.0f, 0.0f}).x, g + 0.13f,
                              s.z + q.side * (q.reach + 1.0f) -
                                  0.3f * flat_unit(q.handle - q.hinge, {-1.0f, 0.0f, 0.0f}).z)
                  : glm::vec3(s.x, g + 0.13f, s.z - 1.1f * q.side);
        p = stand_up_pose(0.8f, lying, {0.0f, 0.0f, doors ? -q.side : q.side}, g);
        if (fights) {
            const float c = win(u, 0.1f, 0.25f) * (1.0f - win(u, 0.35f, 0.55f));
            p.right_arm = {0.5f + 1.5f * c, 0.0f, 0.0f};
            p.left_arm = {0.9f, 0.0f, -0.2f};
            p.left_forearm = {1.2f, 0.0f, 0.0f};
            p.torso.x = 0.12f + 0.2f * c;
            p.torso.y = -0.35f * c;
        } else {
            p.head.y = 0.9f * win(u, 0.0f, 0.3f);
            p.torso.x = 0.1f * win(u, 0.0f, 0.3f);
        }
        return p;
    }
    if (doors) {
        const glm::vec3 d = flat_unit(q.handle - q.hinge, {-1.0f, 0.0f, 0.0f});
        const glm::vec3 L{s.x - 0.3f * d.x, g + 0.13f, s.z + q.side * (q.reach + 1.0f) - 0.3f * d.z};
        if (t >= 1.95f) return stand_up_pose(t - 1.95f, L, {0.0f, 0.0f, -q.side}, g);
        const float off = 1.0f - win(t, 0.38f, 0.68f);
        p.right_hand.w = p.left_hand.w = off;
        const float drag = win(t, 0.78f, 1.55f);
        p.right_arm = p.left_arm = glm::vec3(1.2f * (1.0f - off) - 0.3f * drag, 0.0f, 0.0f);
        p.right_arm.z = 0.5f * drag;
        p.left_arm.z = -0.5f * drag;
        p.right_forearm = p.left_forearm = glm::vec3(0.9f * (1.0f - off) - 0.6f * drag, 0.0f, 0.0f);
        p.right_thigh = p.left_thigh = 1.45f - 1.1f * drag;
        p.right_shin = p.left_shin = -1.45f + 1.15f * drag;
        const glm::vec3 half_out = flat_unit({0.3f, 0.0f, -q.side});
        p.facing = flat_unit(glm::mix(glm::mix(glm::vec3(1.0f, 0.0f, 0.0f), half_out, win(t, 0.78f, 1.23f)),
                                      glm::vec3(0.0f, 0.0f, -q.side), win(t, 1.23f, 1.55f)));
        const glm::vec3 slid = s + glm::vec3(0.0f, 0.0f, 0.12f * q.side * win(t, 0.43f, 0.78f));
        p.seat_point = t <= 0.78f
                           ? slid
                           : key_track3(t, {{0.78f, slid},
                                            {1.03f, s + glm::vec3(0.0f, 0.25f, 0.35f * q.side)},
                                            {1.33f, {s.x, g + 0.75f, s.z + q.side * (q.reach + 0.65f)}},
                                            {1.55f, L}});
        p.lean = win(t, 1.28f, 1.55f) * kPi / 2.0f;
        p.head.x = t < 1.55f ? 0.35f * drag : 0.35f - 0.15f * win(t, 1.55f, 1.95f);
        p.head.y = 0.9f * win(t, 0.28f, 0.53f);
        return p;
    }
    const glm::vec3 lying{s.x, g + 0.13f, s.z - 1.1f * q.side};
    if (t >= 1.2f) return stand_up_pose(t - 1.2f, lying, {0.0f, 0.0f, q.side}, g);
    const float off = 1.0f - win(t, -0.1f, 0.2f);
    p.right_hand.w = p.left_hand.w = off;
    p.right_arm = p.left_arm = glm::vec3(1.2f * (1.0f - off), 0.0f, 0.0f);
    const float thrown = win(t, 0.3f, 0.8f);
    p.right_thigh = p.left_thigh = 1.45f - 1.1f * thrown;
    p.right_shin = p.left_shin = -1.45f + 1.15f * thrown;
    p.seat_point = glm::mix(glm::mix(s, s + glm::vec3(0.0f, 0.1f, -0.55f * q.side), win(t, 0.3f, 0.5f)),
                            lying, win(t, 0.5f, 0.8f));
    p.lean = win(t, 0.4f, 0.8f) * kPi / 2.0f;
    p.facing = flat_unit(glm::mix(glm::vec3(1.0f, 0.0f, 0.0f), flat_unit({0.2f, 0.0f, q.side}), thrown));
    return p;
}

namespace {

// The occupant's chest, `lift` above the seat point and `back` toward the back, as his body
// stands turned and leaning.
glm::vec3 occupant_chest(const RiderPose& o, float lift, float back) {
    const float yaw = std::atan2(-o.facing.x, -o.facing.z);
    const glm::quat turn = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
                           glm::angleAxis(o.lean, glm::vec3(1.0f, 0.0f, 0.0f));
    return o.seat_point + turn * glm::vec3(0.0f, lift, back);
}

}  // namespace

RiderPose jack_pose(const BoardingGeometry& q, float t, bool fights) {
    const glm::vec3 s = q.seat;
    if (door_class(q.cls)) {
        if (t < 0.6f) return open_door_pose(q, t / 0.7f);
        if (t >= 1.45f) return get_in_pose(q, t - 1.45f);
        RiderPose p = open_door_pose(q, 0.85f);
        p.door = q.has_door ? 1.0f : 0.0f;
        const glm::vec3 d = flat_unit(q.handle - q.hinge, {-1.0f, 0.0f, 0.0f});
        const glm::vec3 inward{0.0f, 0.0f, -q.side};
        const glm::vec3 C = occupant_chest(occupant_pose(q, t, fights), 0.48f, -0.12f);
        const glm::vec3 r = right_of(inward);
        const float grab = win(t, 0.64f, 0.78f) * (1.0f - win(t, 1.28f, 1.4f));
        p.right_hand = target(C + 0.12f * r, grab);
        p.left_hand = target(C - 0.12f * r, grab);
        const glm::vec3 start = approach_facing(q);
        const glm::vec3 haul = flat_unit({0.4f * d.x, 0.0f, 0.4f * d.z - q.side});
        p.facing = flat_unit(
            glm::mix(glm::mix(glm::mix(start, inward, win(t, 0.58f, 0.72f)), haul, win(t, 0.72f, 1.2f)),
                     start, win(t, 1.2f, 1.45f)));
        // The feet step into the doorway, haul back along the door, and return.
        const bool right_near = (p.right_foot.z - p.left_foot.z) * q.side < 0.0f;
        const float sg = q.side > 0.0f ? 1.0f : -1.0f;
        const float z = s.z + q.side * (q.reach + 0.17f);
        const glm::vec3 back = 0.3f * d + glm::vec3(0.0f, 0.0f, 0.3f * q.side);
        const auto foot = [&](glm::vec4& f, float x, float a1, float b1, float a2, float b2, float a3,
                              float b3) {
            const glm::vec3 home = at(f);
            const glm::vec3 door{x, q.ground, z};
            f = target(stepped(stepped(stepped(home, door, t, a1, b1, 0.1f), door + back, t, a2, b2, 0.08f),
                               home, t, a3, b3, 0.08f),
                       1.0f);
        };
        foot(right_near ? p.right_foot : p.left_foot, s.x + 0.11f * sg, 0.58f, 0.72f, 1.02f, 1.2f, 1.26f,
             1.44f);
        foot(right_near ? p.left_foot : p.right_foot, s.x - 0.11f * sg, 0.63f, 0.77f, 1.07f, 1.25f, 1.31f,
             1.44f);
        p.torso.x = key_track(
            t, {{0.58f, 0.1f}, {0.78f, 0.6f}, {1.0f, 0.3f}, {1.2f, -0.1f}, {1.35f, 0.0f}, {1.45f, 0.06f}});
        return p;
    }
    if (t >= 0.5f) return get_in_pose(q, t - 0.5f);
    RiderPose p = get_in_pose(q, 0.0f);
    const glm::vec3 C = occupant_chest(occupant_pose(q, std::min(t, 0.32f), fights), 0.4f, 0.0f);
    const glm::vec3 across{0.0f, 0.0f, -0.12f * q.side * win(t, 0.3f, 0.38f)};
    const float grab = win(t, 0.0f, 0.3f) * (1.0f - win(t, 0.38f, 0.5f));
    p.right_hand = target(C + glm::vec3(0.12f, 0.0f, 0.0f) + across, grab);
    p.left_hand = target(C - glm::vec3(0.12f, 0.0f, 0.0f) + across, grab);
    p.torso.x = key_track(t, {{0.0f, 0.05f}, {0.3f, 0.3f}, {0.38f, 0.45f}, {0.5f, 0.05f}});
    return p;
}

RiderPose get_in_pose(const BoardingGeometry& q, float t) {
    switch (q.cls) {
        case BoardClass::Car:
            return car_get_in_pose(q, t);
        case BoardClass::Cab:
            return cab_get_in_pose(q, std::min(t, 2.05f));
        case BoardClass::Saddle:
            return saddle_get_in_pose(q, t);
        case BoardClass::Open:
            return open_get_in_pose(q, t);
        default:
            return ladder_get_in_pose(q, t);
    }
}

RiderPose get_out_pose(const BoardingGeometry& q, float t) {
    if (q.cls == BoardClass::Car) {
        if (!q.has_door || t < 1.02f) return car_get_out_pose(q, std::min(t, 1.02f));
        return door_close_pose(q, car_kerb_pose(q), t - 1.02f);
    }
    if (q.cls == BoardClass::Cab) {
        if (q.has_door && t > 2.05f) return door_close_pose(q, cab_kerb_pose(q), t - 2.05f);
        RiderPose p = cab_get_in_pose(q, std::max(2.05f - t, 0.0f));
        if (q.has_door) p.door = 0.75f * (1.0f - smoothstep01(4.0f * (2.05f - t - 1.7f)));
        return p;
    }
    return get_in_pose(q, std::max(boarding_stage_duration(q, BoardingStage::GetIn) - t, 0.0f));
}

RiderPose boarding_pose(const Boarding& b) {
    const BoardingGeometry& q = b.geometry;
    const float dur = boarding_stage_duration(q, b.stage);
    float t = std::min(b.elapsed * pace(b), dur);
    if (std::isnan(t)) t = b.elapsed * pace(b);
    const auto get_in = [&](float at_time) { return get_in_pose(q, at_time); };
    switch (b.stage) {
        case BoardingStage::Approach:
            return approach_pose(q);
        case BoardingStage::OpenDoor:
            return open_door_pose(q, t);
        case BoardingStage::GetIn:
            return get_in(t);
        case BoardingStage::Seated:
            return riding_pose(q, b.steer, b.speed, b.jolt, b.seated_time);
        case BoardingStage::GetOut:
            return get_out_pose(q, t);
        case BoardingStage::Jack:
            return jack_pose(q, t, b.eject == 1 || (b.eject == 2 && b.occupant % 5 == 0));
        case BoardingStage::BailOut:
            return bail_out_pose(q, b.bail_speed, t);
        default:
            return {};
    }
}

}  // namespace mf::game
