#include "game/vehicles/vehicle_ride.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/sight/body_box.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicles_state.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

uint32_t door_count(const VehicleEntry& e) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(e.doors.size()));
}

glm::vec3 door_world(const Vehicle& v, const VehicleEntry& e, uint32_t door) {
    return v.position + yaw_turned(v.yaw, door_point(e, door));
}

uint32_t seat_door(const VehicleEntry& e, uint32_t seat) {
    const int32_t d = seat < e.seats.size() ? e.seats[seat].door : 0;
    return static_cast<uint32_t>(std::clamp<int32_t>(d, 0, static_cast<int32_t>(door_count(e)) - 1));
}

// A door that swings open: a panel, not torn off.
bool door_works(const Vehicle& v, const VehicleEntry& e, uint32_t door) {
    if (door >= e.doors.size() || !door_has_panel(e.doors[door])) return false;
    for (const Part& p : v.parts.list)
        if (p.kind == VehiclePartKind::Door && p.index == door && p.health <= 0.0f) return false;
    return true;
}

// The rider's place at the seat: the seat point less the eye height.
glm::vec3 seat_place(const Vehicle& v, const VehicleEntry& e, uint32_t seat, float eye) {
    const glm::vec3 local = seat < e.seats.size() ? e.seats[seat].pos : glm::vec3(0.0f, 0.5f, 0.0f);
    return vehicle_point_to_world(v, local) - glm::vec3(0.0f, eye, 0.0f);
}

// A door whose panel was torn off.
bool door_torn(const Vehicle& v, uint32_t door) {
    for (const Part& p : v.parts.list)
        if (p.kind == VehiclePartKind::Door && p.index == door && p.health <= 0.0f) return true;
    return false;
}

bool engines_alive(const Vehicle& v) {
    for (const Part& p : v.parts.list)
        if (p.kind == VehiclePartKind::Engine && p.health <= 0.0f) return false;
    return true;
}

float heading_to(glm::vec3 from, glm::vec3 to) {
    return std::atan2(to.x - from.x, -(to.z - from.z));
}

// The ground top within 4 below `y` + 1.5 in the column of `p`, else `p.y`.
float ground_under(const world::World& world, glm::vec3 p) {
    const int32_t x = static_cast<int32_t>(std::floor(p.x)), z = static_cast<int32_t>(std::floor(p.z));
    const int32_t top = static_cast<int32_t>(std::floor(p.y + 1.5f));
    for (int32_t y = top; y >= top - 4; --y)
        if (world::is_solid(world::block_at(world, {x, y, z}))) return static_cast<float>(y + 1);
    return p.y;
}

void end_ride(VehiclesState& s) {
    s.boarding = {};
    s.ride_state = RideState::None;
    s.ride_phase = 0.0f;
    s.ride_time = 0.0f;
    s.ride_leaving = 0;
    s.ride_stolen = 0;
    s.boarding_kind = -1;
}

// The player in the seat: the seat held, the vehicle the player's, the ride's phases over.
void settle_in_seat(VehiclesState& s, Player& player, uint32_t vehicle, uint32_t seat) {
    Vehicle& v = s.vehicles[vehicle];
    if (seat < v.seats.size()) v.seats[seat] = {kSeatPlayer, 0};
    v.owned = true;
    v.drive_mode = 2;
    v.at_rest = false;
    s.vehicle_seat = std::pair{vehicle, seat};
    player.position = seat_place(v, vehicle_entry(v.entry), seat, player.eye_height);
}

void sit_down(VehiclesState& s, Player& player, Events& events, bool stolen) {
    Vehicle& v = s.vehicles[s.ride_vehicle];
    const VehicleEntry& e = vehicle_entry(v.entry);
    const uint32_t seat = s.ride_seat;
    settle_in_seat(s, player, s.ride_vehicle, seat);
    if (seat == 0 && is_running(v) && engines_alive(v))
        push_sound_at(events, "veh_start", player.position + glm::vec3(0.0f, 1.0f, 0.0f), 0.7f, 1.0f);
    const std::string name = vehicle_display_name(e);
    if (stolen) push_chat_line(events, fill_key("chat.vehicle.stolen", {{"name", name}}));
    push_chat_line(events,
                   fill_key(seat == 0 ? "chat.vehicle.driving" : "chat.vehicle.passenger", {{"name", name}}));
    end_ride(s);
    s.camera.placed = 0;
}

float door_open_now(const Vehicle& v, uint32_t door) {
    return door < v.door_open.size() ? v.door_open[door] : 0.0f;
}

// The walk has reached the vehicle: the seat is the player's and the stages take over, with the
// door (none to open goes straight on), or pulling a townsperson out of the seat first.
void start_boarding(VehiclesState& s, Vehicle& v, const VehicleEntry& e, bool held) {
    const uint32_t seat = s.ride_seat;
    Boarding& b = s.boarding;
    b = {};
    b.door = s.ride_door;
    b.geometry = boarding_geometry(e, seat, door_torn(v, s.ride_door));
    b.stage = BoardingStage::OpenDoor;
    if (held && seat < v.seats.size()) {
        b.stage = BoardingStage::Jack;
        b.occupant = static_cast<int32_t>(v.seats[seat].number);
        b.eject = b.occupant % 5 == 0 ? 1 : 0;
        s.ride_stolen = 1;
    }
    if (seat < v.seats.size()) v.seats[seat] = {kSeatPlayer, 0};
    v.drive_mode = 2;
    s.ride_phase = float(static_cast<uint32_t>(b.stage));
    s.ride_time = 0.0f;
    s.boarding_kind = static_cast<int32_t>(b.stage);
    s.boarding_door = door_open_now(v, s.ride_door);
}

// The player's place for a pose: the hip over the feet when standing, at the seat point when
// sitting; the feet a standing hip below it, or, nearing the seat, the eye height below as the
// seated ride has it (so the place runs on into the seat without a jump).
glm::vec3 pose_place(const Vehicle& v, const BoardingGeometry& q, const models::RiderPose& pose, float eye) {
    const float wr = pose.right_foot.w, wl = pose.left_foot.w;
    const glm::vec3 feet =
        wr + wl > 0.0f ? (glm::vec3(pose.right_foot) * wr + glm::vec3(pose.left_foot) * wl) / (wr + wl)
                       : pose.seat_point - glm::vec3(0.0f, kStandingHip, 0.0f);
    const glm::vec3 hip = glm::mix(feet + glm::vec3(0.0f, kStandingHip, 0.0f), pose.seat_point,
                                   std::clamp(pose.seat_blend, 0.0f, 1.0f));
    const float at_seat = 1.0f - smoothstep01(glm::distance(hip, q.seat) / 0.6f);
    return vehicle_point_to_world(v, hip) -
           glm::vec3(0.0f, kStandingHip + (eye - kStandingHip) * at_seat, 0.0f);
}

// Where getting out by geometry `q` leaves the player's feet: the end of the way out, on the
// ground found under it.
glm::vec3 exit_feet(const Vehicle& v, const BoardingGeometry& q, float eye, const world::World& world) {
    Boarding b;
    b.stage = BoardingStage::GetOut;
    b.geometry = q;
    b.elapsed = boarding_stage_duration(q, BoardingStage::GetOut);
    const glm::vec3 at = pose_place(v, q, boarding_pose(b), eye);
    return {at.x, ground_under(world, at), at.z};
}

// The way out on the seat's far side: over the seat without a door to open there.
BoardingGeometry far_side_exit(const VehicleEntry& e, BoardingGeometry q) {
    q.side = -q.side;
    q.has_door = 0;
    q.hinge = q.handle = q.seat;
    q.open_deg = 0.0f;
    q.reach = std::max(0.25f, e.width() / 2.0f - q.side * q.seat.z);
    return q;
}

// The way out of seat `si`: its own side, else the far side, when the player's box stands clear
// of blocks, props and trunks there; none when both are shut.
std::optional<BoardingGeometry> clear_exit(const Vehicle& v, uint32_t si, uint32_t door, float eye,
                                           const world::World& world) {
    const VehicleEntry& e = vehicle_entry(v.entry);
    const BoardingGeometry own = boarding_geometry(e, si, door_torn(v, door));
    for (const BoardingGeometry& q : {own, far_side_exit(e, own)})
        if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, exit_feet(v, q, eye, world))) return q;
    return std::nullopt;
}

// The pulled-out occupant let go: it runs off along its way out at 3 m/s (`kind` 0) or stands
// its ground to fight (1), from the stand point beside its seat.
void release_occupant(VehiclesState& s, const Vehicle& v, const Boarding& b, glm::vec3 local_dir,
                      uint8_t kind) {
    const glm::vec3 dir = glm::mat3(vehicle_model_matrix(v)) * local_dir;
    FleeingDriver f;
    f.look = static_cast<uint32_t>(b.occupant);
    f.position = vehicle_point_to_world(v, boarding_stand_point(b.geometry));
    f.velocity = kind == 0 ? 3.0f * dir : glm::vec3(0.0f);
    f.yaw = std::atan2(dir.x, -dir.z);
    f.stun = kind == 0 ? 0.0f : 1.2f;
    s.fleeing_drivers.push_back(f);
}

// The occupant's clock while the player already rides: its cues, and its release.
std::optional<PlayerHarm> occupant_step(VehiclesState& s, const Vehicle& v, const Player& player,
                                        Events& events) {
    Boarding& b = s.boarding;
    if (b.stage != BoardingStage::Seated || b.eject == 2) {
        b = {};
        return std::nullopt;
    }
    std::optional<PlayerHarm> harm;
    const BoardingEvents ev = advance_boarding(b, kTick);
    const glm::vec3 at = vehicle_point_to_world(v, boarding_stand_point(b.geometry));
    for (BoardingCue c : ev.occupant_cues) {
        const CueSound cue = boarding_cue_sound(c);
        push_sound_at(events, cue.name, at, cue.volume, 1.0f);
        if (c == BoardingCue::PunchHit && glm::distance(at, player.position) <= 1.7f)
            harm = PlayerHarm{0.06f, at - player.position};
    }
    if (ev.released != 2) {
        release_occupant(s, v, b, ev.released_dir, ev.released);
        b = {};
    }
    return harm;
}

struct BoardingOutcome {
    bool riding = true;
    std::optional<PlayerHarm> harm;
};

// One step of the stages: their cues at the player and at the occupant pulled out, the
// occupant let go to run or fight, the player carried along the pose; seated at the end of the
// way in, on the ground at the end of the way out.
BoardingOutcome boarding_step(VehiclesState& s, Player& player, const world::World& world, Events& events) {
    BoardingOutcome out;
    Vehicle& v = s.vehicles[s.ride_vehicle];
    const VehicleEntry& e = vehicle_entry(v.entry);
    const uint32_t seat = s.ride_seat;
    Boarding& b = s.boarding;
    const glm::vec3 occupant =
        vehicle_point_to_world(v, seat < e.seats.size() ? e.seats[seat].pos : glm::vec3(0.0f, 0.5f, 0.0f));
    const BoardingEvents ev = advance_boarding(b, kTick);
    for (BoardingCue c : ev.cues) {
        const CueSound cue = boarding_cue_sound(c);
        push_sound_at(events, cue.name, player.position + glm::vec3(0.0f, 1.0f, 0.0f), cue.volume, 1.0f);
    }
    for (BoardingCue c : ev.occupant_cues) {
        const CueSound cue = boarding_cue_sound(c);
        push_sound_at(events, cue.name, occupant, cue.volume, 1.0f);
        if (c == BoardingCue::PunchHit && glm::distance(occupant, player.position) <= 1.7f)
            out.harm = PlayerHarm{0.06f, occupant - player.position};
    }
    if (ev.released != 2) release_occupant(s, v, b, ev.released_dir, ev.released);
    s.ride_phase = float(static_cast<uint32_t>(b.stage));
    s.ride_time = b.elapsed;
    s.boarding_kind = static_cast<int32_t>(b.stage);
    if (b.stage == BoardingStage::Seated) {
        // A pulled-out occupant still on its way out keeps its clock while the player rides.
        const Boarding pulling = b;
        sit_down(s, player, events, s.ride_stolen != 0);
        if (pulling.eject != 2) s.boarding = pulling;
        player.velocity = glm::vec3(0.0f);
        player.grounded = 1;
        return out;
    }
    const models::RiderPose pose = boarding_pose(b);
    s.boarding_door = pose.door;
    if (ev.finished) {
        if (seat < v.seats.size() && v.seats[seat].kind == kSeatPlayer) v.seats[seat] = {};
        if (seat == 0 && v.engine_on) push_sound_at(events, "veh_stop", player.position, 0.6f, 1.0f);
        const glm::vec3 at = pose_place(v, b.geometry, pose, player.eye_height);
        player.position = {at.x, ground_under(world, at), at.z};
        player.velocity = glm::vec3(0.0f);
        player.grounded = 1;
        end_ride(s);
        s.camera.placed = 0;
        out.riding = false;
        return out;
    }
    player.position = pose_place(v, b.geometry, pose, player.eye_height);
    const glm::vec3 f = glm::mat3(vehicle_model_matrix(v)) * pose.facing;
    if (std::hypot(f.x, f.z) > 0.001f) player.body_yaw = std::atan2(f.x, -f.z);
    player.velocity = glm::vec3(0.0f);
    player.grounded = 1;
    return out;
}

// One step of the bail-out: the body rolls out along the pose and stands up where it came to rest;
// a block in the way ends the roll there.
void tumble_step(VehiclesState& s, Player& player, const world::World& world, Events& events) {
    const BoardingEvents e = advance_boarding(s.tumble, kTick);
    for (BoardingCue c : e.cues) {
        const CueSound cue = boarding_cue_sound(c);
        push_sound_at(events, cue.name, player.position + glm::vec3(0.0f, 0.5f, 0.0f), cue.volume, 1.0f);
    }
    const models::RiderPose pose = boarding_pose(s.tumble);
    const glm::mat4 frame = bail_out_frame(s.tumble, s.tumble_frame);
    const glm::vec3 hip{frame * glm::vec4(pose.seat_point, 1.0f)};
    const glm::vec3 at = hip - glm::vec3(0.0f, kStandingHip, 0.0f);
    const bool blocked = world::is_solid(world::block_at(
        world, {static_cast<int32_t>(std::floor(hip.x)), static_cast<int32_t>(std::floor(hip.y)),
                static_cast<int32_t>(std::floor(hip.z))}));
    if (e.finished || blocked) {
        const glm::vec3 rest = blocked ? player.position : at;
        player.position = {rest.x, ground_under(world, rest), rest.z};
        s.tumble = {};
    } else {
        player.position = at;
        const glm::vec3 f = glm::mat3(frame) * pose.facing;
        if (std::hypot(f.x, f.z) > 0.001f) player.body_yaw = std::atan2(f.x, -f.z);
    }
    player.velocity = glm::vec3(0.0f);
    player.grounded = 1;
}

}  // namespace

glm::vec3 door_point(const VehicleEntry& e, uint32_t door) {
    const float L = e.length(), W = e.width();
    if (door >= e.doors.size()) return {0.0f, 0.0f, -(W / 2 + 0.55f)};
    const VehicleDoor& d = e.doors[door];
    const glm::vec3 p = d.pos;
    if (d.side == "top") return {p.x, 0.0f, -(W / 2 + 0.55f)};
    if (d.side == "rear") return {p.x - (std::max(L / 2 - std::fabs(p.x), 0.0f) + 0.55f), 0.0f, p.z};
    const float o = std::max(W / 2 - std::fabs(p.z), 0.0f) + 0.55f;
    const bool right = d.side == "right" || (d.side != "left" && p.z > 0.0f);
    return {p.x, 0.0f, right ? p.z + o : p.z - o};
}

bool refuel_vehicle(Vehicle& v, bool whole, Events& events) {
    const VehicleEntry& e = vehicle_entry(v.entry);
    const float capacity = e.stats.fuel;
    if (capacity <= 0.0f || e.stats.consumption <= 0.0f) {
        push_chat_line(events, fill_key("chat.vehicle.no_tank", {}));
        return false;
    }
    if (v.fuel >= capacity - 0.1f) {
        push_chat_line(events, fill_key("chat.vehicle.tank_full", {}));
        return false;
    }
    v.fuel = std::min(capacity, v.fuel + (whole ? capacity : 10.0f));
    push_sound_at(events, "veh_refuel", v.position + glm::vec3(0.0f, 1.0f, 0.0f), 0.8f, 1.0f);
    push_chat_line(events, fill_key("chat.vehicle.refuelled",
                                    {{"pct", std::to_string(std::lround(v.fuel / capacity * 100.0f))}}));
    return true;
}

void repair_vehicle(Vehicle& v, Events& events) {
    if (!is_running(v)) {
        push_chat_line(events, fill_key("chat.vehicle.beyond_repair", {}));
        return;
    }
    const float full = vehicle_entry(v.entry).stats.health;
    for (Part& p : v.parts.list)
        p.health = std::min(1.0f, p.health + 0.34f);
    v.health = std::min(full, v.health + 0.34f * full);
    v.flipped = false;
    push_sound_at(events, "veh_repair", v.position + glm::vec3(0.0f, 1.0f, 0.0f), 0.8f, 1.0f);
    push_chat_line(events, fill_key("chat.vehicle.repaired",
                                    {{"pct", std::to_string(std::lround(v.health / full * 100.0f))}}));
}

std::optional<BoardingDoor> find_boarding_door(std::span<const Vehicle> vehicles, glm::vec3 p, float reach) {
    std::optional<BoardingDoor> best;
    float best_d = 0.0f;
    const auto offer = [&](uint32_t vehicle, uint32_t door, float d) {
        if (best && !(d < best_d)) return;
        best = BoardingDoor{vehicle, door};
        best_d = d;
    };
    for (uint32_t i = 0; i < vehicles.size(); ++i) {
        const Vehicle& v = vehicles[i];
        const glm::vec3 to = v.position - p;
        if (glm::dot(to, to) > 1600.0f) continue;
        const VehicleEntry& e = vehicle_entry(v.entry);
        const uint32_t n = door_count(e);
        if (std::fabs(p.y - v.position.y) < e.height() + 2.5f)
            for (uint32_t k = 0; k < n; ++k)
                if (const float d = glm::distance(door_world(v, e, k), p); d < reach) offer(i, k, d);
        const glm::vec3 l = vehicle_world_to_local(v, p);
        if (std::fabs(l.x) < e.length() / 2 + 1.2f && std::fabs(l.z) < e.width() / 2 + 1.2f && l.y > -1.5f &&
            l.y < e.height() + 1.0f) {
            uint32_t nearest = 0;
            float nearest_d = 0.0f;
            for (uint32_t k = 0; k < n; ++k) {
                const float d = glm::distance(door_world(v, e, k), p);
                if (k == 0 || d < nearest_d) {
                    nearest = k;
                    nearest_d = d;
                }
            }
            offer(i, nearest, nearest_d / 2.0f);
        }
    }
    return best;
}

std::optional<uint32_t> vehicle_under_aim(std::span<const Vehicle> vehicles, glm::vec3 origin,
                                          glm::vec3 direction, float reach) {
    std::optional<uint32_t> best;
    float best_t = reach;
    for (uint32_t i = 0; i < vehicles.size(); ++i) {
        const Vehicle& v = vehicles[i];
        const VehicleEntry& e = vehicle_entry(v.entry);
        const float radius = glm::length(e.size);
        if (glm::distance(v.position, origin) > reach + radius) continue;
        // The ray in the vehicle's frame, clipped by the three slabs of its box.
        const glm::vec3 o = vehicle_world_to_local(v, origin);
        const glm::vec3 d = vehicle_world_to_local(v, origin + direction) - o;
        const glm::vec3 lo{-e.length() / 2, 0.0f, -e.width() / 2},
            hi{e.length() / 2, e.height(), e.width() / 2};
        float t0 = 0.0f, t1 = best_t;
        bool meets = true;
        for (int a = 0; a < 3 && meets; ++a) {
            if (std::fabs(d[a]) < 1e-9f) {
                meets = o[a] >= lo[a] && o[a] <= hi[a];
                continue;
            }
            float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            meets = t0 <= t1;
        }
        if (meets && (!best || t0 < best_t)) {
            best = i;
            best_t = t0;
        }
    }
    return best;
}

VehicleKeysOutcome vehicle_keys(VehiclesState& s, Player& player, const VehicleKeys& keys,
                                const world::World& world, Events& events) {
    VehicleKeysOutcome out;
    if (player_on_foot(s)) {
        if (!keys.enter && !keys.drive) return out;
        std::optional<BoardingDoor> found;
        if (keys.aimed && *keys.aimed < s.vehicles.size()) {
            found = find_boarding_door(std::span(s.vehicles).subspan(*keys.aimed, 1), player.position, 4.0f);
            if (found) found->vehicle = *keys.aimed;
        } else if (!keys.aimed) {
            found = find_boarding_door(s.vehicles, player.position, 4.0f);
        }
        if (!found) return out;
        Vehicle& v = s.vehicles[found->vehicle];
        const VehicleEntry& e = vehicle_entry(v.entry);
        if (!is_running(v)) {
            push_chat_line(events, fill_key("chat.vehicle.wrecked", {{"name", vehicle_display_name(e)}}));
            return out;
        }
        if (v.seats.empty()) return out;
        std::optional<uint32_t> seat;
        bool hijack = false;
        if (keys.drive) {
            if (v.seats[0].kind == kSeatEmpty) {
                seat = 0;
            } else if (v.seats[0].kind == kSeatTownsperson) {
                seat = 0;
                hijack = true;
                v.velocity *= 0.3f;
            }
        } else {
            std::vector<uint32_t> order = door_seats(e, static_cast<int32_t>(found->door));
            for (uint32_t k = 0; k < v.seats.size(); ++k)
                order.push_back(k);
            for (const uint32_t k : order)
                if (k < v.seats.size() && v.seats[k].kind == kSeatEmpty) {
                    seat = k;
                    break;
                }
            if (!seat) {
                push_chat_line(events,
                               fill_key(v.seats[0].kind == kSeatTownsperson ? "chat.vehicle.occupied_steal"
                                                                            : "chat.vehicle.full",
                                        {{"name", vehicle_display_name(e)}}));
                return out;
            }
        }
        if (!seat) return out;
        const uint32_t door = seat_door(e, *seat);
        s.ride_state = door_works(v, e, door) ? RideState::ThroughDoor : RideState::Doorless;
        s.ride_door = static_cast<uint8_t>(door);
        s.ride_phase = float(RidePhase::Approach);
        s.ride_vehicle = found->vehicle;
        s.ride_seat = *seat;
        s.ride_time = 0.0f;
        s.ride_start = player.position;
        s.ride_leaving = 0;
        s.boarding_kind = -1;
        if (!hijack) v.seats[*seat] = {kSeatPlayer, 0};
        v.at_rest = false;
        player.flying = 0;
        player.crouched = 0;
        s.tumble = {};  // a new boarding ends what is left of a roll
        // Getting in lets go of everything held.
        post_notice(events, LetGo{});
        out.boarding = true;
        return out;
    }
    // Getting in or out is under way: the keys wait.
    if (ride_under_way(s) || !s.vehicle_seat || s.vehicle_seat->first >= s.vehicles.size()) return out;
    const auto [vi, si] = *s.vehicle_seat;
    Vehicle& v = s.vehicles[vi];
    const VehicleEntry& e = vehicle_entry(v.entry);
    const float speed = glm::length(v.velocity);
    if (keys.enter) {
        if (speed > kBailOutSpeed) {
            // The tumble runs in the vehicle's frame of this moment, carried on at its speed.
            s.tumble = {};
            s.tumble.stage = BoardingStage::BailOut;
            s.tumble.geometry = boarding_geometry(e, si);
            s.tumble.bail_speed = glm::dot(v.velocity, vehicle_forward(v));
            s.tumble_frame = vehicle_model_matrix(v);
            eject_player(s, player, vi, 0.6f * v.velocity + glm::vec3(0.0f, 3.0f, 0.0f));
            out.harm = PlayerHarm{std::clamp((speed - kBailOutSpeed) * 0.02f, 0.02f, 0.6f), player.velocity};
            push_chat_line(events, fill_key("chat.vehicle.bailed_out", {}));
            return out;
        }
        const uint32_t door = seat_door(e, si);
        const std::optional<BoardingGeometry> way = clear_exit(v, si, door, player.eye_height, world);
        if (!way) {
            // Nowhere to stand on either side: the rider stays in the seat.
            push_chat_line(events, fill_key("chat.vehicle.exit_blocked", {}));
            return out;
        }
        s.ride_state = door_works(v, e, door) ? RideState::ThroughDoor : RideState::Doorless;
        s.ride_door = static_cast<uint8_t>(door);
        s.ride_phase = float(RidePhase::ClimbOut);
        s.ride_vehicle = vi;
        s.ride_seat = si;
        s.ride_time = 0.0f;
        s.ride_start = player.position;
        s.ride_leaving = 1;
        if (s.boarding.stage == BoardingStage::Seated && s.boarding.eject != 2)
            release_occupant(s, v, s.boarding, {-1.0f, 0.0f, 0.0f}, 0);
        s.boarding = {};
        s.boarding.stage = BoardingStage::GetOut;
        s.boarding.door = door;
        s.boarding.geometry = *way;
        s.boarding_kind = int32_t(BoardingStage::GetOut);
        s.boarding_door = door_open_now(v, door);
        s.vehicle_seat.reset();
        return out;
    }
    if (keys.change_seat && v.seats.size() > 1) {
        const uint32_t n = static_cast<uint32_t>(v.seats.size());
        std::optional<uint32_t> next;
        for (uint32_t k = 1; k < n && !next; ++k)
            if (v.seats[(si + k) % n].kind == kSeatEmpty) next = (si + k) % n;
        if (!next) {
            push_chat_line(events, fill_key("chat.vehicle.no_free_seat", {}));
        } else {
            v.seats[si] = {};
            v.seats[*next] = {kSeatPlayer, 0};
            s.vehicle_seat = std::pair{vi, *next};
            push_chat_line(
                events,
                fill_key(*next == 0 ? "chat.vehicle.seat_driver" : "chat.vehicle.seat_passenger", {}));
        }
    } else if (keys.change_seat) {
        push_chat_line(events, fill_key("chat.vehicle.no_free_seat", {}));
    }
    if (keys.horn == 1 && s.horn_cooldown <= 0.0f) {
        s.horn_cooldown = 0.45f;
        const char* name = e.sound == "pedal" ? "veh_bell" : e.sound == "horse" ? "horse_call" : "veh_horn";
        const float pitch = std::clamp(1.25f - 0.08f * std::log10(std::max(e.mass, 1.0f)), 0.7f, 1.3f);
        push_sound_at(events, name, v.position + glm::vec3(0.0f, 1.0f, 0.0f), 0.9f, pitch);
    }
    if (keys.lights) {
        v.lights = !v.lights;
        push_sound_at(events, "ui_click", v.position, 0.4f, 1.2f);
    }
    if (keys.toggle) s.vehicle_free_look ^= 1;
    if (keys.unflip && si == 0 && (v.flipped || std::fabs(v.roll) >= 0.9f || std::fabs(v.pitch) >= 0.9f) &&
        speed <= 2.5f && is_running(v)) {
        v.flipped = false;
        v.at_rest = false;
        v.pitch = v.roll = 0.0f;
        v.angular_velocity = glm::vec3(0.0f);
        v.position.y += 0.6f;
        push_sound_at(events, "veh_crash", v.position, 0.5f, 1.4f);
    }
    return out;
}

glm::vec3 boarding_stand_world(const Vehicle& v, uint32_t seat) {
    return vehicle_point_to_world(
        v, boarding_stand_point(boarding_geometry(vehicle_entry(v.entry), seat,
                                                  door_torn(v, seat_door(vehicle_entry(v.entry), seat)))));
}

bool take_saved_seat(VehiclesState& s, Player& player) {
    std::optional<std::pair<uint32_t, uint32_t>> saved;
    for (uint32_t i = 0; i < s.vehicles.size(); ++i) {
        Vehicle& v = s.vehicles[i];
        if (v.rider && !saved) saved = std::pair{i, *v.rider};
        v.rider.reset();
    }
    if (!saved || !(player.health > 0.0f)) return false;
    const auto [vi, seat] = *saved;
    const Vehicle& v = s.vehicles[vi];
    if (is_wreck(v) || seat >= v.seats.size() || v.seats[seat].kind != kSeatEmpty) return false;
    end_ride(s);
    settle_in_seat(s, player, vi, seat);
    player.prev_position = player.position;
    player.velocity = v.velocity;
    player.body_yaw = v.yaw;
    player.grounded = 1;
    s.seated_time = 0.0f;
    s.camera.placed = 0;
    return true;
}

RideStep ride_step(VehiclesState& s, Player& player, const world::World& world, Events& events) {
    RideStep out;
    if (player.health <= 0.0f) {
        leave_vehicle(s);
        end_ride(s);
        return out;
    }
    if (s.tumble.stage != BoardingStage::None) {
        tumble_step(s, player, world, events);
        out.riding = s.tumble.stage != BoardingStage::None;
        return out;
    }
    if (ride_under_way(s)) {
        s.seated_time = 0.0f;
        if (s.ride_vehicle >= s.vehicles.size()) {
            end_ride(s);
            return out;
        }
        Vehicle& v = s.vehicles[s.ride_vehicle];
        const VehicleEntry& e = vehicle_entry(v.entry);
        const uint32_t seat = s.ride_seat;
        if (s.boarding.stage != BoardingStage::None) {
            const BoardingOutcome b = boarding_step(s, player, world, events);
            out.riding = b.riding;
            if (b.harm) out.harms.push_back(*b.harm);
            return out;
        }
        const glm::vec3 door = boarding_stand_world(v, seat);
        const bool held_by_townsperson = seat < v.seats.size() && v.seats[seat].kind == kSeatTownsperson;
        s.ride_time += kTick;
        const auto phase = static_cast<RidePhase>(static_cast<int>(s.ride_phase));
        const auto next = [&](RidePhase p) {
            s.ride_phase = float(p);
            s.ride_time = 0.0f;
        };
        switch (phase) {
            case RidePhase::Approach: {
                // A vehicle driving off leaves the player behind (unless already at its wheel).
                const bool at_wheel = !v.seats.empty() && v.seats[0].kind == kSeatPlayer;
                if (glm::length(v.velocity) > 6.0f && !at_wheel) {
                    if (seat < v.seats.size() && v.seats[seat].kind == kSeatPlayer) v.seats[seat] = {};
                    end_ride(s);
                    return out;
                }
                const float walk = std::clamp(glm::distance(s.ride_start, door) / 3.6f, 0.15f, 1.6f);
                const float t = std::min(s.ride_time / walk, 1.0f);
                player.position = s.ride_start + (door - s.ride_start) * t;
                if (glm::distance(player.position, door) > 0.2f)
                    player.body_yaw = heading_to(player.position, door);
                if (t >= 1.0f) start_boarding(s, v, e, held_by_townsperson);
                break;
            }
            default:
                end_ride(s);
                return out;
        }
        player.velocity = glm::vec3(0.0f);
        player.grounded = 1;
        out.riding = true;
        return out;
    }
    if (!s.vehicle_seat) return out;
    const auto [vi, si] = *s.vehicle_seat;
    if (vi >= s.vehicles.size()) {
        s.vehicle_seat.reset();
        return out;
    }
    Vehicle& v = s.vehicles[vi];
    if (is_wreck(v)) {
        eject_player(s, player, vi, glm::vec3(0.0f));
        return out;
    }
    if (s.boarding.stage != BoardingStage::None)
        if (const auto harm = occupant_step(s, v, player, events)) out.harms.push_back(*harm);
    const VehicleEntry& e = vehicle_entry(v.entry);
    player.position = seat_place(v, e, si, player.eye_height);
    player.velocity = v.velocity;
    player.body_yaw = v.yaw;
    player.grounded = 1;
    player.crouched = 0;
    player.submerged = 0;
    s.seated_time += kTick;
    if (is_burning(v)) out.harms.push_back({0.5f / 60.0f, player.velocity});
    out.riding = true;
    return out;
}

}  // namespace mf::game
