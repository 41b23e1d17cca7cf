#include "game/vehicles/vehicles_draw.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>

#include "base/num.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/rider_seat.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"
#include "models/animated.h"
#include "models/avatar/rider_animation.h"
#include "models/creatures/legion_tiles.h"
#include "models/posing.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

constexpr uint32_t kEmitterMaterial = 26;
// The glass tile's surface: windows drawn with it are see-through, so a rider inside shows.
constexpr uint32_t kGlassMaterial = 14;

// Whether a part of that kind and index is destroyed; a missing part is whole.
bool broken(const Vehicle& v, VehiclePartKind kind, uint32_t index) {
    return std::any_of(v.parts.list.begin(), v.parts.list.end(),
                       [&](const Part& p) { return p.kind == kind && p.index == index && p.health <= 0.0f; });
}

const Part* first_part(const Vehicle& v, VehiclePartKind kind, uint32_t index) {
    for (const Part& p : v.parts.list)
        if (p.kind == kind && p.index == index) return &p;
    return nullptr;
}

// The number after the last "_": an unsigned decimal with an optional "+"; none when malformed.
std::optional<uint64_t> bone_number(std::string_view name) {
    const size_t at = name.rfind('_');
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view t = name.substr(at + 1);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

uint32_t fnv1a(std::string_view s) {
    uint32_t h = 0x811C9DC5u;
    for (const char c : s) {
        h ^= uint8_t(c);
        h *= 0x01000193u;
    }
    return h;
}

const models::Model* find_model(std::string_view name) {
    for (const models::Model& m : models::animated_models())
        if (m.id == name) return &m;
    return nullptr;
}

struct Pieces {
    glm::mat4 frame;  // the vehicle frame: position and orientation
    std::vector<models::PosedPart>& out;

    // A box of `size` centred at `centre` in the frame `m`.
    void box(const glm::mat4& m, glm::vec3 centre, glm::vec3 size, glm::vec4 tint, uint32_t material = 0) {
        out.push_back(effect_box_part(glm::scale(glm::translate(m, centre), size), tint, material));
    }
    void box(glm::vec3 centre, glm::vec3 size, glm::vec4 tint, uint32_t material = 0) {
        box(frame, centre, size, tint, material);
    }
};

glm::mat4 turned(const glm::mat4& m, glm::vec3 at, float angle, glm::vec3 axis) {
    return glm::rotate(glm::translate(m, at), angle, axis);
}

void box_model(const Vehicle& v, const VehicleEntry& e, bool hide_glass, float r, float s, Pieces& pc) {
    static constexpr glm::vec3 palette[8] = {
        {0.55f, 0.08f, 0.06f}, {0.08f, 0.20f, 0.50f}, {0.85f, 0.85f, 0.82f}, {0.12f, 0.12f, 0.13f},
        {0.20f, 0.38f, 0.18f}, {0.75f, 0.55f, 0.10f}, {0.35f, 0.36f, 0.40f}, {0.45f, 0.30f, 0.18f}};
    const glm::vec3 pal = palette[fnv1a(e.id) & 7u];
    const glm::vec4 body{pal.r * r, pal.g * s, pal.b * s, 1.0f};
    const glm::vec4 dark{0.06f * s, 0.06f * s, 0.065f * s, 1.0f};
    const glm::vec4 glass{0.25f * s, 0.35f * s, 0.42f * s, 1.0f};
    const float L = e.length(), W = e.width(), H = e.height();
    const std::string_view drive = e.drive.empty() ? std::string_view("wheels") : std::string_view(e.drive);
    const float rw = std::clamp(0.18f * H, 0.2f, 0.7f);
    const float c = drive == "hover" || drive == "propeller" ? 0.05f : 0.9f * rw;
    const float b = drive == "bike" ? 0.35f * H : drive == "wing" ? 0.45f * H : 0.5f * H;
    const float w = drive == "bike" ? 0.35f * W : drive == "wing" ? std::max(0.12f * W, 1.1f) : W;
    const float rotor = v.rotor_phase * base::kTwoPi;
    const glm::vec3 up{0.0f, 1.0f, 0.0f}, ax{1.0f, 0.0f, 0.0f}, az{0.0f, 0.0f, 1.0f};
    if (drive == "balloon") {
        const float bL = 0.6f * std::min(L, 2.0f), bW = 0.6f * std::min(W, 2.0f);
        pc.box({0.0f, 0.55f, 0.0f}, {bL, 1.1f, bW}, {0.45f * s, 0.32f * s, 0.18f * s, 1.0f});
        pc.box({0.0f, 0.62f * H, 0.0f}, {L, 0.62f * H, W}, body);
        pc.box({0.0f, 0.62f * H, 0.0f}, {0.75f * L, 0.713f * H, 0.75f * W}, body);
        for (const float sx : {-1.0f, 1.0f})
            for (const float sz : {-1.0f, 1.0f})
                pc.box({sx * 0.45f * bL, 0.2f * H + 0.5f, sz * 0.45f * bW}, {0.04f, 0.4f * H, 0.04f}, dark);
        if (v.rotor_power > 0.0f)
            pc.box({0.0f, 2.2f, 0.0f}, {0.3f, 0.9f, 0.3f}, {3.0f, 1.4f, 0.3f, 1.0f}, world::kLightTile);
        return;
    }
    if (drive == "legs") {
        pc.box({0.0f, 0.72f * H, 0.0f}, {0.8f * L, 0.5f * H, 0.85f * W}, body);
        for (const float sg : {-1.0f, 1.0f}) {
            const float phi = 0.45f * sg * std::sin(base::kTwoPi * v.gait_phase);
            const glm::mat4 leg = turned(pc.frame, {0.0f, 0.45f * H, 0.32f * sg * W}, phi, az);
            pc.box(leg, {0.0f, -0.225f * H, 0.0f}, {0.18f * L, 0.45f * H, 0.16f * W}, dark);
            pc.box(leg, {0.1f * L, -(0.45f * H - 0.1f), 0.0f}, {0.38f * L, 0.25f, 0.24f * W}, dark);
        }
        return;
    }
    pc.box({0.0f, c + b / 2, 0.0f}, {L, b, w}, body);
    const auto side_panel = [&](const VehicleDoor& d) {
        return door_has_panel(d) && (d.side == "left" || d.side == "right");
    };
    if (!hide_glass && std::any_of(e.doors.begin(), e.doors.end(), side_panel)) {
        const float ch = H - c - b;
        if (ch > 0.15f)
            pc.box({-0.05f * L, c + b + ch / 2, 0.0f}, {0.5f * L, ch, 0.9f * w},
                   broken(v, VehiclePartKind::Glass, 0) ? dark : glass,
                   broken(v, VehiclePartKind::Glass, 0) ? 0 : kGlassMaterial);
    }
    for (size_t k = 0; k < e.doors.size(); ++k) {
        const VehicleDoor& d = e.doors[k];
        if (!side_panel(d) || broken(v, VehiclePartKind::Door, uint32_t(k))) continue;
        const Part* part = first_part(v, VehiclePartKind::Door, uint32_t(k));
        const float open = k < v.door_open.size() ? v.door_open[k] : 0.0f;
        float angle = open * d.open_deg * base::kPi / 180.0f +
                      (part ? std::max(0.6f - part->health, 0.0f) * 0.3f : 0.0f);
        if (d.side == "right") angle = -angle;
        const glm::vec3 hinge = d.hinge.value_or(d.pos);
        const glm::mat4 m = turned(pc.frame, hinge, angle, up);
        pc.box(m, {-0.5f, 0.0f, 0.0f}, {1.0f, 0.9f * b, 0.06f}, body);
    }
    if (drive == "wheels" || drive == "bike" || drive == "animal") {
        const std::vector<glm::vec3> wheels = vehicle_wheel_points(e);
        for (size_t k = 0; k < wheels.size(); ++k) {
            const glm::vec3 p = wheels[k];
            const float rho = rw * (broken(v, VehiclePartKind::Tyre, uint32_t(k)) ? 0.8f : 1.0f);
            const float t = drive == "bike" ? 0.12f : std::clamp(0.14f * W, 0.2f, 0.45f);
            glm::mat4 m = glm::translate(pc.frame, p);
            if (p.x > 0.0f) m = glm::rotate(m, v.steer, up);
            m = glm::rotate(m, -v.wheel_spin, az);
            pc.box(m, glm::vec3(0.0f), {2 * rho, 2 * rho, t}, dark);
            pc.box(m, glm::vec3(0.0f), {1.414f * rho, 1.414f * rho, 1.02f * t},
                   {0.5f * s, 0.5f * s, 0.52f * s, 1.0f});
        }
        if (drive == "animal") {
            const glm::vec4 hide{0.32f * s, 0.2f * s, 0.12f * s, 1.0f};
            const glm::mat4 a = turned(pc.frame, {0.3f + 0.5f * L, 0.0f, 0.0f}, -0.8f * v.steer, up);
            pc.box(a, {0.0f, 1.35f, 0.0f}, {1.8f, 0.75f, 0.6f}, hide);
            pc.box(a, {1.05f, 1.85f, 0.0f}, {0.45f, 0.8f, 0.32f}, hide);
            pc.box(a, {1.35f, 2.05f, 0.0f}, {0.6f, 0.3f, 0.28f}, hide);
            const glm::vec3 hips[4] = {
                {0.7f, 1.0f, 0.2f}, {0.7f, 1.0f, -0.2f}, {-0.7f, 1.0f, 0.2f}, {-0.7f, 1.0f, -0.2f}};
            const float sg[4] = {1.0f, -1.0f, -1.0f, 1.0f};
            for (int l = 0; l < 4; ++l) {
                const glm::mat4 m =
                    turned(a, hips[l], sg[l] * 0.5f * std::sin(base::kTwoPi * v.gait_phase), az);
                pc.box(m, {0.0f, -0.5f, 0.0f}, {0.14f, 1.0f, 0.14f}, hide);
            }
            pc.box({0.5f * L + 0.4f, 0.9f, 0.0f}, {1.6f, 0.08f, 0.7f * W}, dark);
        }
    } else if (drive == "tracks") {
        pc.box({0.0f, rw, -0.4f * W}, {0.95f * L, 2 * rw, 0.2f * W}, dark);
        pc.box({0.0f, rw, 0.4f * W}, {0.95f * L, 2 * rw, 0.2f * W}, dark);
    } else if (drive == "rotor") {
        if (!broken(v, VehiclePartKind::Rotor, 0))
            for (const float extra : {0.0f, base::kHalfPi})
                pc.box(turned(pc.frame, {0.0f, H + 0.1f, 0.0f}, rotor + extra, up), glm::vec3(0.0f),
                       {1.1f * L, 0.05f, 0.25f}, dark);
        pc.box({-0.35f * L, 0.55f * H, 0.0f}, {0.4f * L, 0.3f, 0.3f}, body);
        pc.box({0.0f, 0.05f, -0.38f * W}, {0.45f * L, 0.08f, 0.1f}, dark);
        pc.box({0.0f, 0.05f, 0.38f * W}, {0.45f * L, 0.08f, 0.1f}, dark);
    } else if (drive == "wing") {
        const float sl = broken(v, VehiclePartKind::Wing, 0) ? 0.15f * W : 0.5f * W;
        const float sr = broken(v, VehiclePartKind::Wing, 1) ? 0.15f * W : 0.5f * W;
        pc.box({0.05f * L, 0.55f * H, -sl / 2}, {0.2f * L, 0.12f, sl}, body);
        pc.box({0.05f * L, 0.55f * H, sr / 2}, {0.2f * L, 0.12f, sr}, body);
        pc.box({-0.45f * L, 0.6f * H, 0.0f}, {0.12f * L, 0.08f, 0.3f * W}, body);
        pc.box({-0.45f * L, 0.85f * H, 0.0f}, {0.12f * L, 0.5f * H, 0.08f}, body);
        if (e.stats.accel > 0.0f)
            pc.box(turned(pc.frame, {0.51f * L, 0.45f * H, 0.0f}, rotor, ax), glm::vec3(0.0f),
                   {0.05f, 1.8f, 0.15f}, dark);
        pc.box({0.1f * L, 0.25f, -1.0f}, {0.3f, 0.5f, 0.15f}, dark);
        pc.box({0.1f * L, 0.25f, 1.0f}, {0.3f, 0.5f, 0.15f}, dark);
    }
}

// The pose of the named bones from the vehicle's state; `hidden` 1 for a bone to hide, `pane` 1
// for a window bone to draw as glass.
void pose_model(const Vehicle& v, const VehicleEntry& e, bool hide_glass, const models::Model& model,
                models::Pose& pose, std::vector<uint8_t>& hidden, std::vector<uint8_t>& pane) {
    const float rotor = v.rotor_phase * base::kTwoPi;
    const bool any_door_bone =
        std::any_of(e.doors.begin(), e.doors.end(), [](const VehicleDoor& d) { return d.bone.has_value(); });
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const models::Bone& bone = model.bones[i];
        std::string name = bone.name;
        for (char& ch : name)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        const std::optional<uint64_t> number = bone_number(name);
        const uint64_t num = number.value_or(0);
        models::BonePose& bp = pose.bones[i];
        const float pivot_z = bone.pivot[2];
        if (name.starts_with("wheel")) {
            bp.rotation.x -= v.wheel_spin;
            if (pivot_z < -0.2f && e.drive != "tracks") bp.rotation.y -= v.steer;
            if (broken(v, VehiclePartKind::Tyre, uint32_t(num))) bp.scale = {1.0f, 0.85f, 0.85f};
        } else if (name == "steer") {
            bp.rotation.y -= v.steer;
        } else if (name.starts_with("door") || name.find("hatch") != std::string::npos) {
            std::optional<size_t> door;
            if (any_door_bone) {
                for (size_t k = 0; k < e.doors.size() && !door; ++k)
                    if (e.doors[k].bone && iequal(*e.doors[k].bone, bone.name)) door = k;
            } else if (number) {
                door = size_t(*number);
            }
            if (!door) continue;
            const Part* part = first_part(v, VehiclePartKind::Door, uint32_t(*door));
            if (part && part->health <= 0.0f) {
                hidden[i] = 1;
                continue;
            }
            const float ajar = part ? std::max(0.6f - part->health, 0.0f) * 0.25f : 0.0f;
            if (*door >= e.doors.size()) continue;
            const VehicleDoor& d = e.doors[*door];
            const float open = *door < v.door_open.size() ? v.door_open[*door] : 0.0f;
            if (d.kind == "slide") {
                bp.position.z += open * std::max(d.slide, 0.5f);
            } else {
                const float angle = ajar + open * d.open_deg * base::kPi / 180.0f;
                if (d.side == "left")
                    bp.rotation.y -= angle;
                else if (d.side == "right")
                    bp.rotation.y += angle;
                else if (d.side == "rear")
                    bp.rotation.x -= angle;
                else
                    bp.rotation.x += angle;
            }
        } else if (name.starts_with("rotor")) {
            if (broken(v, VehiclePartKind::Rotor, uint32_t(num)))
                hidden[i] = 1;
            else if (pivot_z > 0.0f && e.drive == "rotor" && num != 0)
                bp.rotation.x += 1.7f * rotor;
            else
                bp.rotation.y += rotor;
        } else if (name.starts_with("prop") || name.find("fan") != std::string::npos) {
            bp.rotation.z += rotor;
        } else if (name.starts_with("leg") || name.starts_with("animal")) {
            const float a = name.starts_with("leg") ? 0.45f : 0.08f;
            bp.rotation.x += std::sin(base::kTwoPi * (0.5f * float(num) + v.gait_phase)) * a;
        } else if (name.find("glass") != std::string::npos || name.find("window") != std::string::npos) {
            if (hide_glass || broken(v, VehiclePartKind::Glass, uint32_t(num & 0xFF))) hidden[i] = 1;
            pane[i] = 1;
        }
    }
}

void lamps(const Vehicle& v, const VehicleEntry& e, std::vector<models::PosedPart>& out) {
    if (!is_running(v) || !v.lights) return;
    const glm::mat4 frame = vehicle_model_matrix(v);
    Pieces pc{frame, out};
    bool any = false;
    for (const Part& p : v.parts.list) {
        if (p.kind != VehiclePartKind::Light || !(p.health > 0.0f)) continue;
        pc.box(p.local + glm::vec3(0.03f, 0.0f, 0.0f), {0.06f, 0.16f, 0.26f}, {3.0f, 2.8f, 2.2f, 1.0f},
               world::kLightTile);
        any = true;
    }
    if (any)
        pc.box({0.5f * e.length() + 2.5f, 0.4f * e.height(), 0.0f}, glm::vec3(0.04f),
               {1.0f, 0.95f, 0.85f, 1.0f}, kEmitterMaterial);
}

}  // namespace

void draw_vehicle(const Vehicle& v, const VehicleEntry& e, bool hide_glass,
                  std::vector<models::PosedPart>& out) {
    float mean = 0.0f;
    for (const Part& p : v.parts.list)
        mean += p.health;
    const float dg = v.parts.list.empty() ? 0.0f : 0.35f * (1.0f - mean / float(v.parts.list.size()));
    float df = 0.0f;
    if (const float* t = std::get_if<float>(&v.life)) df = std::min(*t / 9.0f, 1.0f) * 0.6f * 0.8f;
    if (is_wreck(v)) df = 0.8f;
    const float s = (1.0f - df) * (1.0f - dg);
    const float r = s + 0.4f * v.flash * v.flash;
    const glm::vec4 tint{r, s, s, 1.0f};

    const models::Model* model = find_model(e.model);
    if (!model) {
        Pieces pc{vehicle_model_matrix(v), out};
        box_model(v, e, hide_glass, r, s, pc);
        lamps(v, e, out);
        return;
    }
    const bool unturned = e.model_forward && (*e.model_forward == "x" || *e.model_forward == "+x");
    const glm::quat fwd =
        unturned ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : glm::quat(0.70710677f, 0.0f, -0.70710677f, 0.0f);
    const float k = model->height > 0.05f ? e.height() / model->height : 1.0f;
    const glm::mat4 root =
        vehicle_model_matrix(v) * glm::mat4_cast(fwd) * glm::scale(glm::mat4(1.0f), glm::vec3(k));
    models::Pose pose = models::rest_pose(*model);
    std::vector<uint8_t> hidden(model->bones.size(), 0), pane(model->bones.size(), 0);
    pose_model(v, e, hide_glass, *model, pose, hidden, pane);
    const std::vector<glm::mat4> world = models::pose_world_matrices(*model, pose, root);
    uint32_t material = model->material;
    bool drawn = true;
    if (model->legion) {
        const models::TileAnswer a = models::legion_tile_slot(model->material);
        drawn = a.resident;
        material = a.code;
    }
    for (size_t i = 0; drawn && i < model->bones.size(); ++i) {
        const auto id = models::bone_shape_id(*model, i);
        if (!id || hidden[i]) continue;
        models::PosedPart p;
        p.model = world[i];
        p.tint = tint;
        p.packed_material = pane[i] ? kGlassMaterial : material;
        p.shape = *id;
        out.push_back(p);
    }
    lamps(v, e, out);
}

void draw_seated_townsfolk(const Vehicle& v, glm::vec3 viewer, std::vector<models::PosedPart>& out) {
    const glm::vec3 d = v.position - viewer;
    if (glm::dot(d, d) > kPeopleRange * kPeopleRange) return;
    const VehicleEntry& e = vehicle_entry(v.entry);
    const models::Model& m = *models::player_rig().model;
    std::optional<models::RiderRig> rig;
    const float steer = std::clamp(v.steer / 0.6f, -1.0f, 1.0f);
    const float speed = glm::dot(v.velocity, vehicle_forward(v));
    // Only seats the catalogue lists: a seat record beyond them has nowhere to sit.
    const size_t n = std::min(v.seats.size(), e.seats.size());
    for (size_t si = 0; si < n; ++si) {
        if (v.seats[si].kind != kSeatTownsperson) continue;
        if (!rig) rig = models::seat_rider_pose(m);
        if (!rig) return;
        const SeatFrame q = seat_anchor_frame(e, uint32_t(si), false);
        const models::RiderAnimation a =
            models::animate_riders(m, *rig, seated_pose(q, si == 0 ? steer : 0.0f, speed, 0.0f, 0.0f), 1.0f);
        models::emit_model_instances(
            m, models::pose_world_matrices(m, a.pose, vehicle_model_matrix(v) * a.root), kTownsfolkTint, out);
    }
}

void draw_vehicle_people(const VehiclesState& state, glm::vec3 viewer, std::vector<models::PosedPart>& out) {
    const Boarding& b = state.boarding;
    const bool pulling = b.eject != 2 && (b.stage == BoardingStage::Jack || b.stage == BoardingStage::Seated);
    if (state.fleeing_drivers.empty() && state.thrown_riders.empty() && !pulling) return;
    const models::PlayerRig& rig = models::player_rig();
    const models::Model& m = *rig.model;
    const glm::vec4 tint = kTownsfolkTint;
    const auto near = [&](glm::vec3 p) {
        const glm::vec3 d = p - viewer;
        return glm::dot(d, d) <= kPeopleRange * kPeopleRange;
    };
    // The occupant being pulled out, by his own clock, until he is let go.
    const std::optional<uint32_t> ridden =
        b.stage == BoardingStage::Jack ? std::optional<uint32_t>(state.ride_vehicle)
        : state.vehicle_seat           ? std::optional<uint32_t>(state.vehicle_seat->first)
                                       : std::nullopt;
    if (pulling && ridden && *ridden < state.vehicles.size() && near(state.vehicles[*ridden].position))
        if (const auto seat_rig = models::seat_rider_pose(m)) {
            const models::RiderAnimation a = models::animate_riders(
                m, *seat_rig, occupant_pose(b.geometry, b.eject_time, b.eject == 1), 1.0f);
            const glm::mat4 root = vehicle_model_matrix(state.vehicles[*ridden]) * a.root;
            models::emit_model_instances(m, models::pose_world_matrices(m, a.pose, root), tint, out);
        }
    for (const FleeingDriver& f : state.fleeing_drivers) {
        if (!near(f.position)) continue;
        const models::Pose pose =
            f.stun > 0.0f ? models::rest_pose(m) : models::sample_clip(m, *rig.run, f.age);
        const glm::mat4 root =
            glm::rotate(glm::translate(glm::mat4(1.0f), f.position), -f.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        models::emit_model_instances(m, models::pose_world_matrices(m, pose, root), tint, out);
    }
    // A thrown rider lies on its back where it landed, head away from its heading.
    const models::Pose lying = models::rest_pose(m);
    for (const ThrownRider& r : state.thrown_riders) {
        if (!near(r.position)) continue;
        const glm::mat4 root = glm::rotate(
            glm::rotate(glm::translate(glm::mat4(1.0f), r.position + glm::vec3(0.0f, 0.15f, 0.0f)), -r.yaw,
                        glm::vec3(0.0f, 1.0f, 0.0f)),
            base::kHalfPi, glm::vec3(1.0f, 0.0f, 0.0f));
        models::emit_model_instances(m, models::pose_world_matrices(m, lying, root), tint, out);
    }
}

void draw_vehicles(const VehiclesState& state, glm::vec3 viewer, std::vector<models::PosedPart>& out) {
    draw_vehicle_people(state, viewer, out);
    if (vehicle_catalogue().empty()) return;
    for (size_t i = 0; i < state.vehicles.size(); ++i) {
        const Vehicle& v = state.vehicles[i];
        const glm::vec3 d = v.position - viewer;
        if (glm::dot(d, d) > 102400.0f) continue;
        const bool hide_glass = state.camera.cockpit && state.vehicle_seat && state.vehicle_seat->first == i;
        draw_vehicle(v, vehicle_entry(v.entry), hide_glass, out);
        draw_seated_townsfolk(v, viewer, out);
    }
    Pieces pc{glm::mat4(1.0f), out};
    for (const LoosePiece& p : state.pieces.pieces) {
        const glm::quat q(p.rotation[3], p.rotation[0], p.rotation[1], p.rotation[2]);
        const glm::mat4 m =
            glm::translate(glm::mat4(1.0f), p.position) *
            glm::mat4_cast(glm::angleAxis(p.age * glm::length(p.spin) + 0.001f,
                                          glm::length(p.spin) > 0.0f ? glm::normalize(p.spin)
                                                                     : glm::vec3(0.0f, 1.0f, 0.0f)) *
                           q);
        pc.box(m, glm::vec3(0.0f), p.size, {p.colour, 1.0f});
    }
    if (!state.vehicle_smoke) return;
    for (const VehiclePuff& p : state.vehicle_smoke->puffs) {
        if (p.age < 0.0f) continue;
        const float grow = p.size * (1.0f + 0.6f * p.age);
        const glm::vec4 tint =
            p.flag == 0 ? glm::vec4(2.2f, 1.2f, 0.4f, 1.0f) : glm::vec4(0.25f, 0.24f, 0.23f, 0.7f);
        pc.box(p.position, glm::vec3(grow), tint, p.flag == 0 ? world::kLightTile : kSmokeSurface);
    }
    for (const VehiclePuff& p : state.vehicle_smoke->fire)
        pc.box(p.position, glm::vec3(p.size * (1.0f - p.age)), {3.0f, 1.4f, 0.3f, 1.0f}, world::kLightTile);
}

}  // namespace mf::game
