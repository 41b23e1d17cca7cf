#include "models/held/held_gear.h"

#include <algorithm>
#include <cmath>
#include <glm/exponential.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "models/held/held_energy_pose.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

using Rgb = glm::vec3;

glm::mat4 box_matrix(const glm::mat4& m, const glm::vec3& centre, const glm::vec3& size) {
    return glm::scale(glm::translate(m, centre), size);
}

// The three tints and barrel radius of a box gun's family.
struct GunPalette {
    Rgb first, second, third;
    float radius;
};

GunPalette gun_palette(const GunLook& gun) {
    const float by_hold = gun.hold == GunHold::Pistol ? 0.022f : 0.026f;
    const Rgb orange(0.85f, 0.16f, 0.01f), black(0.035f, 0.037f, 0.042f), steel(0.09f, 0.095f, 0.105f),
        wood(0.21f, 0.085f, 0.03f), brass(0.55f, 0.33f, 0.07f);
    const std::string_view f = gun.family;
    if (f == "flare") return {orange, black, orange, 0.04f};
    if (f == "revolver") return {steel, wood, brass, by_hold};
    if (f == "launcher") return {Rgb(0.07f, 0.09f, 0.035f), black, steel, 0.11f};
    if (f == "steampunk") return {brass, wood, Rgb(0.45f, 0.12f, 0.04f), 0.036f};
    if (f == "black_powder") return {black, wood, brass, by_hold};
    if (f == "sniper" || f == "shotgun" || ((f == "smg" || f == "rifle") && gun.index % 3 == 0))
        return {black, wood, steel, f == "shotgun" ? 0.032f : by_hold};
    return {black, steel, steel, f == "lmg" ? 0.036f : by_hold};
}

// A gun's model: its first shaped bone, and the shaped "barrels" bone of a rotary gun, which turns
// about the barrel axis through its pivot.
struct GunArt {
    const Model* model = nullptr;
    uint16_t shape = 0;
    std::optional<uint16_t> barrels;
    glm::vec3 barrel_pivot{0.0f};
};
std::optional<GunArt> gun_art(const GunLook& gun) {
    if (!gun.model) return std::nullopt;
    const Model* model = find_archive_model(*gun.model);
    if (!model) return std::nullopt;
    std::optional<GunArt> art;
    for (size_t b = 0; b < model->bones.size() && !art; ++b)
        if (const auto id = bone_shape_id(*model, b)) art = GunArt{model, *id, std::nullopt, glm::vec3(0.0f)};
    if (!art) return std::nullopt;
    for (size_t b = 0; b < model->bones.size(); ++b) {
        const Bone& bone = model->bones[b];
        if (bone.name != "barrels") continue;
        if (const auto id = bone_shape_id(*model, b); id && *id != art->shape) {
            art->barrels = *id;
            art->barrel_pivot = {bone.pivot[0], bone.pivot[1], bone.pivot[2]};
        }
        break;
    }
    return art;
}

void draw_box_gun(const GunLook& gun, const glm::mat4& H, float spin, std::vector<PosedPart>& out) {
    const GunGeometry g = gun_geometry(gun);
    const GunPalette pal = gun_palette(gun);
    const float a = g.muzzle.y, m = g.muzzle.z;
    const bool pistol = gun.hold == GunHold::Pistol;
    const float q = gun.length + m;
    const float d = std::max(-0.35f * m, 0.07f);
    const float e = pistol ? 0.9f * q : 0.08f;
    float r = pal.radius;
    if (gun.id == "punt-gun" || gun.id == "blunderbuss") r *= 1.5f;
    const std::string_view family = gun.family;

    // Barrel.
    const int barrels = gun.id == "minigun" || gun.id == "boiler-gatling" ? 6 : gun.id == "gatling" ? 8 : 0;
    if (family == "launcher") {
        push_box(H, {0.0f, a, m + gun.length / 2.0f}, {r, r, gun.length}, pal.first, out);
        push_box(H, {0.0f, a, m + 0.04f}, glm::vec3(1.15f * r), pal.third, out);
    } else if (barrels > 0) {
        for (int k = 0; k < barrels; ++k) {
            const float theta = base::kTwoPi * float(k) / float(barrels) + spin;
            push_box(H, {0.035f * std::cos(theta), a + 0.035f * std::sin(theta), (m - d) / 2.0f},
                     {0.016f, 0.016f, -m - d}, pal.first, out);
        }
        push_box(H, {0.0f, a, m + 0.03f}, {0.1f, 0.1f, 0.02f}, pal.third, out);
    } else {
        push_box(H, {0.0f, a, (m - d) / 2.0f}, {r, r, -m - d}, pal.first, out);
        if (!pistol)
            push_box(H, {0.0f, a - 0.8f * r, -d - 0.3f * (-m - d)}, {1.6f * r, 1.3f * r, 0.6f * (-m - d)},
                     pal.second, out);
    }
    // Receiver, cylinder, grip, trigger.
    push_box(H, {0.0f, a - 0.005f, (e - d) / 2.0f}, {0.04f, 0.06f, d + e}, pal.first, out);
    if (family == "revolver") push_box(H, {0.0f, a - 0.005f, -0.02f}, glm::vec3(0.045f), pal.third, out);
    {
        // The grip leans back, its lower end toward +z.
        const glm::mat4 turned = glm::rotate(glm::translate(H, {0.0f, -0.02f, 0.01f}), -0.25f, {1, 0, 0});
        push_box(turned, glm::vec3(0.0f), {0.03f, 0.1f, 0.04f}, pal.second, out);
    }
    push_box(H, {0.0f, a - 0.045f, -0.035f}, {0.008f, 0.008f, 0.045f}, pal.first, out);
    // Stock.
    if (q > 0.12f && !pistol) {
        push_box(H, {0.0f, a - 0.03f, 0.08f + (q - 0.08f) / 2.0f}, {0.035f, 0.075f, q - 0.08f}, pal.second,
                 out);
        push_box(H, {0.0f, a - 0.035f, q - 0.01f}, {0.038f, 0.11f, 0.02f}, pal.third, out);
    }
    // Magazine, hanging below the receiver.
    std::optional<std::pair<glm::vec3, float>> magazine;  // size, z
    const bool cartridges =
        gun.ammo == "RifleCartridge" || gun.ammo == "HeavyCartridge" || gun.ammo == "PistolCartridge";
    if (gun.ammo == "SteamCell")
        magazine = {{0.06f, 0.06f, 0.12f}, -0.5f * d};
    else if (cartridges && gun.magazine > 49)
        magazine = {{0.07f, 0.09f, 0.09f}, -0.06f};
    else if (cartridges && gun.magazine >= 10 && !pistol)
        magazine = {{0.025f, 0.13f, 0.05f}, -0.6f * d};
    if (magazine) {
        const glm::vec3 size = magazine->first;
        push_box(H, {0.0f, a - 0.03f - size.y / 2.0f, magazine->second}, size, pal.third, out);
    }
    if (family == "steampunk")
        push_box(H, {0.0f, a + 0.055f, -0.3f * d}, {0.05f, 0.05f, 0.16f}, Rgb(0.55f, 0.33f, 0.07f), out);
    // Sights.
    if (gun.scope) {
        const Rgb black(0.035f, 0.037f, 0.042f);
        push_box(H, {0.0f, g.sight_height, -0.08f}, {0.035f, 0.035f, 0.26f}, black, out);
        push_box(H, {0.0f, g.sight_height, -0.22f}, {0.045f, 0.045f, 0.03f}, black, out);
    } else if (family != "launcher") {
        push_box(H, {0.0f, a + r / 2.0f + 0.008f, m + 0.03f}, {0.006f, 0.016f, 0.01f}, pal.first, out);
        push_box(H, {0.0f, a + 0.03f, std::min(e, 0.04f) - 0.02f}, {0.024f, 0.012f, 0.01f}, pal.first, out);
    }
}

// The rotation whose z axis is -forward, with up kept as near as it goes.
glm::mat3 aim_basis(const glm::vec3& forward, const glm::vec3& up) {
    const glm::vec3 z = -forward;
    glm::vec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) x = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), z);
    if (glm::dot(x, x) < 1e-12f) x = glm::vec3(1.0f, 0.0f, 0.0f);
    x = glm::normalize(x);
    return glm::mat3(x, glm::cross(z, x), z);
}

glm::vec3 unit_or(const glm::vec3& v, const glm::vec3& fallback) {
    const float l = glm::length(v);
    return l > 0.0f ? v / l : fallback;
}

// The shortest turn from +y onto `d`, with the half turn and identity at the ends.
glm::quat turn_from_up(const glm::vec3& d) {
    const float c = d.y;
    if (c > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (c < -0.99999976f) return glm::quat(0.0f, 1.0f, 0.0f, 0.0f);
    const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), d);
    return glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
}

void string_segment(const glm::vec3& from, const glm::vec3& to, float thickness,
                    std::vector<PosedPart>& out) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    const glm::vec3 dir = length > 0.0f ? d / length : glm::vec3(0.0f, 1.0f, 0.0f);
    glm::mat4 m = glm::mat4_cast(turn_from_up(dir));
    m = glm::scale(m, {thickness, std::max(length, 0.0001f), thickness});
    m[3] = glm::vec4((from + to) * 0.5f, 1.0f);
    PosedPart p;
    p.model = m;
    p.tint = {0.52f, 0.45f, 0.33f, 1.0f};
    out.push_back(p);
}

}  // namespace

void push_box(const glm::mat4& m, const glm::vec3& centre, const glm::vec3& size, const glm::vec3& tint,
              std::vector<PosedPart>& out) {
    PosedPart p;
    p.model = box_matrix(m, centre, size);
    p.tint = glm::vec4(tint, 1.0f);
    p.packed_material = 0;
    p.shape = 0;
    out.push_back(p);
}

GunGeometry gun_geometry(const GunLook& gun) {
    GunGeometry g;
    const float axis = gun.hold == GunHold::Pistol ? 0.045f : gun.hold == GunHold::Shoulder ? 0.07f : 0.055f;
    g.muzzle = {0.0f, axis, -gun.grip_along * gun.length};
    g.sight_height = axis + (gun.scope ? 0.075f : 0.035f);
    g.hand_height = gun.hold == GunHold::Pistol ? 0.055f : gun.hold == GunHold::Shoulder ? 0.08f : 0.065f;
    g.eject_z = -0.06f * std::min(gun.length, 1.0f);
    return g;
}

void draw_gun_model(const GunLook& gun, const glm::mat4& hand, float spin, std::vector<PosedPart>& out) {
    if (const auto art = gun_art(gun)) {
        PosedPart p;
        p.model = glm::rotate(hand, gun.yaw.value_or(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        p.packed_material = art->model->material;
        p.shape = art->shape;
        out.push_back(p);
        if (art->barrels) {
            // The barrels turn about the axis along the muzzle (z) through their pivot.
            p.model =
                glm::rotate(glm::translate(p.model, art->barrel_pivot), spin, glm::vec3(0.0f, 0.0f, 1.0f));
            p.shape = *art->barrels;
            out.push_back(p);
        }
        return;
    }
    draw_box_gun(gun, hand, spin, out);
}

uint8_t reload_style(const GunLook& gun) {
    const std::string_view f = gun.family;
    if (f == "launcher" && gun.ammo == "RocketShell") return 8;
    if (f == "lmg") return 3;
    if (f == "steampunk" && gun.magazine >= 3) return 2;
    if (f == "revolver" || ((f == "flare" || f == "launcher") && gun.magazine >= 3) ||
        (f == "black_powder" && gun.magazine >= 2))
        return 4;
    if (f == "black_powder") return 9;
    if (gun.magazine < 3) return 5;
    if (gun.per_round || (f == "shotgun" && gun.cycle)) return 6;
    if (gun.bolt && gun.magazine > 4) return 7;
    return gun.hold == GunHold::Pistol ? 0 : 1;
}

void draw_reload_piece(const std::optional<ReloadProgress>& reload, const GunLook& gun, const glm::vec3& grip,
                       const glm::vec3& up, const glm::vec3& z_axis, std::vector<PosedPart>& out) {
    if (!reload) return;
    float start = 0.12f;
    std::optional<float> end;
    bool found_start = false;
    for (const ReloadStep& s : reload->steps) {
        if (s.kind == 1 && !found_start) {
            start = std::max(s.time, 0.12f);
            found_start = true;
        }
        if (s.kind == 2 && !end) end = s.time;
    }
    if (!end) return;
    const float c = reload->progress;
    if (c < start || c >= *end) return;

    uint8_t style = reload->style;
    if (style <= 3) {
        const uint8_t again = reload_style(gun);
        style = again == 2 || again == 3 ? again : 0;
    }
    glm::vec3 size, tint;
    switch (style) {
        case 4:
            size = {0.045f, 0.045f, 0.03f}, tint = {0.12f, 0.1f, 0.08f};
            break;
        case 6:
            size = {0.022f, 0.022f, 0.065f}, tint = {0.42f, 0.02f, 0.015f};
            break;
        case 8:
            size = {0.085f, 0.085f, 0.55f}, tint = {0.06f, 0.08f, 0.03f};
            break;
        case 2:
            size = {0.05f, 0.05f, 0.12f}, tint = {0.5f, 0.33f, 0.1f};
            break;
        case 3:
            size = {0.09f, 0.11f, 0.13f}, tint = {0.08f, 0.1f, 0.05f};
            break;
        case 0:
        case 1:
            tint = {0.05f, 0.05f, 0.055f};
            if (gun.hold == GunHold::Pistol)
                size = {0.022f, 0.11f, 0.035f};
            else if (gun.magazine < 50)
                size = {0.025f, 0.16f + 0.002f * float(std::min<uint16_t>(gun.magazine, 40)), 0.055f};
            else
                size = {0.05f, 0.13f, 0.13f};
            break;
        default:
            return;  // 5, 7, 9 and above carry nothing
    }
    const glm::mat3 R = aim_basis(-unit_or(z_axis, {0.0f, 0.0f, 1.0f}), unit_or(up, {0.0f, 1.0f, 0.0f}));
    PosedPart p;
    p.model =
        glm::mat4(glm::vec4(R[0] * size.x, 0.0f), glm::vec4(R[1] * size.y, 0.0f),
                  glm::vec4(R[2] * size.z, 0.0f), glm::vec4(grip + R * glm::vec3(0.0f, 0.03f, 0.0f), 1.0f));
    p.tint = glm::vec4(tint, 1.0f);
    out.push_back(p);
}

void draw_bow(const glm::mat4& hand, float draw, const std::optional<glm::vec3>& nock,
              std::vector<PosedPart>& out) {
    const Model& bow = animated_model("bow");
    const size_t upper = bone_index(bow, "limb_upper"), lower = bone_index(bow, "limb_lower"),
                 string = bone_index(bow, "string");
    Pose pose = rest_pose(bow);
    pose.bones[upper].rotation.x = 0.3f * draw;
    pose.bones[lower].rotation.x = -0.3f * draw;
    const auto pivot = [&](size_t b) {
        const auto& p = bow.bones[b].pivot;
        return glm::vec3(p[0], p[1], p[2]);
    };
    // The bow stands across the hand: its x axis along the hand's -z, its z axis along the hand's x.
    const glm::mat4 root =
        glm::translate(glm::rotate(hand, base::kHalfPi, glm::vec3(0.0f, 1.0f, 0.0f)), -pivot(0));
    std::vector<glm::mat4> world = pose_world_matrices(bow, pose, root);
    if (draw == 0.0f && !nock) {
        emit_model_instances(bow, world, glm::vec4(1.0f), out);
        return;
    }
    // The modelled string gives way to two straight lengths through the nocking point.
    std::vector<PosedPart> limbs;
    emit_model_instances(bow, world, glm::vec4(1.0f), limbs);
    const std::optional<uint16_t> string_shape = bone_shape_id(bow, string);
    for (const PosedPart& p : limbs)
        if (!string_shape || p.shape != *string_shape) out.push_back(p);
    const glm::vec3 top_end(0.2362205f, 1.1267718f, 0.13606301f),
        bottom_end(0.2362205f, -0.016535435f, 0.13606301f);
    const glm::vec3 tip_up = glm::vec3(world[upper] * glm::vec4(top_end - pivot(upper), 1.0f));
    const glm::vec3 tip_low = glm::vec3(world[lower] * glm::vec4(bottom_end - pivot(lower), 1.0f));
    const glm::vec3 n = nock.value_or((tip_up + tip_low) * 0.5f);
    const float thickness = 0.008f * glm::length(glm::vec3(hand[2]));
    string_segment(tip_up, n, thickness, out);
    string_segment(n, tip_low, thickness, out);
}

void draw_gear(const GearLook& look, const glm::mat4& hand, std::vector<PosedPart>& out) {
    const float L = look.length;
    const Rgb head = look.head, haft = look.haft;
    // The grip sits 0.12 above the pommel (or the haft's end); everything reaches up the y axis.
    const float below = 0.12f;
    switch (look.form) {
        case GearForm::Blade:
        case GearForm::Dagger: {
            const float grip = look.form == GearForm::Dagger ? 0.11f : 0.2f;
            const float width = look.form == GearForm::Dagger ? 0.035f : 0.055f;
            push_box(hand, {0.0f, grip / 2.0f - below, 0.0f}, {0.03f, grip, 0.03f}, haft, out);
            push_box(hand, {0.0f, grip - below + 0.01f, 0.0f}, {0.035f, 0.025f, width * 3.0f}, head * 0.8f,
                     out);
            const float blade = L - grip;
            push_box(hand, {0.0f, grip - below + 0.02f + blade / 2.0f, 0.0f}, {0.012f, blade, width}, head,
                     out);
            break;
        }
        case GearForm::Axe:
        case GearForm::Hammer:
        case GearForm::Pick:
        case GearForm::Shovel:
        case GearForm::Staff: {
            push_box(hand, {0.0f, L / 2.0f - below, 0.0f}, {0.035f, L, 0.035f}, haft, out);
            const float top = L - below;
            if (look.form == GearForm::Axe) {
                push_box(hand, {0.0f, top - 0.07f, -0.08f}, {0.02f, 0.14f, 0.16f}, head, out);
            } else if (look.form == GearForm::Hammer) {
                push_box(hand, {0.0f, top - 0.06f, 0.0f}, {0.1f, 0.1f, 0.2f}, head, out);
            } else if (look.form == GearForm::Pick) {
                push_box(hand, {0.0f, top - 0.03f, 0.0f}, {0.03f, 0.04f, 0.42f}, head, out);
            } else if (look.form == GearForm::Shovel) {
                push_box(hand, {0.0f, top + 0.1f, 0.0f}, {0.015f, 0.24f, 0.17f}, head, out);
            } else {
                push_box(hand, {0.0f, top, 0.0f}, glm::vec3(0.06f), head, out);
            }
            break;
        }
        case GearForm::Spear: {
            push_box(hand, {0.0f, L / 2.0f - 0.4f, 0.0f}, {0.03f, L, 0.03f}, haft, out);
            push_box(hand, {0.0f, L - 0.4f + 0.1f, 0.0f}, {0.012f, 0.22f, 0.05f}, head, out);
            break;
        }
        case GearForm::Shield: {
            push_box(hand, {0.0f, 0.0f, 0.03f}, {0.5f, 0.6f, 0.04f}, haft, out);
            push_box(hand, {0.0f, 0.0f, 0.06f}, {0.12f, 0.12f, 0.03f}, head, out);
            break;
        }
    }
}

namespace {

// One box of an energy recipe: material 0 plain, 41 glowing (tints above 1 allowed).
void energy_box(const glm::mat4& m, glm::vec3 centre, glm::vec3 size, glm::vec3 tint, uint32_t material,
                std::vector<PosedPart>& out) {
    PosedPart p;
    p.model = box_matrix(m, centre, size);
    p.tint = glm::vec4(tint, 1.0f);
    p.packed_material = material;
    p.shape = 0;
    out.push_back(p);
}

const Rgb kGripBlack(0.025f, 0.027f, 0.03f), kGunmetal(0.09f, 0.095f, 0.11f), kSteel(0.55f, 0.57f, 0.6f),
    kFrost(0.75f, 0.85f, 0.95f), kCopper(0.55f, 0.3f, 0.12f);

void energy_weapon_boxes(const EnergyLook& e, const glm::mat4& T, std::vector<PosedPart>& out) {
    const float L = e.units / 16.0f, h = e.heavy ? 0.11f : 0.075f;
    const float yb = 0.055f + h / 2.0f, ya = 0.055f + 0.6f * h, zm = 0.08f - 0.88f * L;
    const Rgb c = e.rgb;
    auto box = [&](glm::vec3 at, glm::vec3 size, Rgb tint, uint32_t material) {
        energy_box(T, at, size, tint, material, out);
    };
    box({0.0f, 0.0f, 0.02f}, {0.035f, 0.11f, 0.045f}, kGripBlack, 0);
    box({0.0f, yb, 0.08f - 0.19f * L}, {0.055f, h, 0.62f * L}, e.tier == 2 ? kSteel : kGunmetal, 0);
    box({0.0f, ya, 0.08f - 0.69f * L}, {0.03f, 0.03f, 0.38f * L}, kGunmetal, 0);
    box({0.03f, yb, 0.08f - 0.159f * L}, {0.012f, 0.45f * h, 0.186f * L}, 2.2f * c, 41);
    switch (e.family) {
        case 0:  // beam
            for (int k = 0; k < 4; ++k)
                box({0.0f, 0.055f + 1.05f * h, 0.11f + 0.035f * float(k) - 0.5f * L}, {0.06f, 0.012f, 0.012f},
                    1.6f * c, 41);
            box({0.0f, ya, zm}, {0.04f, 0.04f, 0.04f}, 3.0f * c, 41);
            break;
        case 1:  // pulse
            box({0.0f, ya, 0.08f - 0.728f * L}, {0.045f, 0.045f, 0.228f * L}, kGripBlack, 0);
            box({0.0f, 0.055f + 1.1f * h, 0.02f + 0.12f * L}, {0.02f, 0.03f, 0.06f}, kGripBlack, 0);
            box({0.0f, ya, zm}, {0.03f, 0.03f, 0.03f}, 3.0f * c, 41);
            break;
        case 2:  // plasma
            box({0.0f, yb, 0.13f - 0.5f * L}, glm::vec3(1.15f * h), 2.5f * c, 41);
            box({0.0f, ya, zm}, {0.06f, 0.06f, 0.03f}, kGunmetal, 0);
            break;
        case 3:  // rail
            box({-0.022f, ya, 0.08f - 0.69f * L}, {0.012f, 0.035f, 0.38f * L}, kSteel, 0);
            box({0.022f, ya, 0.08f - 0.69f * L}, {0.012f, 0.035f, 0.38f * L}, kSteel, 0);
            box({0.0f, ya, 0.08f - 0.69f * L}, {0.02f, 0.01f, 0.38f * L}, 2.5f * c, 41);
            box({0.0f, 0.055f + 1.25f * h, 0.08f - 0.128f * L}, {0.025f, 0.025f, 0.31f * L}, kGripBlack, 0);
            break;
        case 4:  // arc
            for (int k = 0; k < 5; ++k)
                box({0.0f, ya, 0.11f + 0.03f * float(k) - 0.88f * L}, {0.05f, 0.05f, 0.01f}, kCopper, 0);
            box({0.0f, ya, 0.06f - 0.88f * L}, {0.045f, 0.045f, 0.045f}, 3.0f * c, 41);
            break;
        case 5:  // charge
            box({0.0f, ya, 0.13f - 0.88f * L}, {0.09f, 0.09f, 0.025f}, 2.4f * c, 41);
            box({0.0f, ya, zm}, {0.05f, 0.05f, 0.04f}, kGripBlack, 0);
            break;
        case 6:  // disintegrator
            box({0.0f, ya, zm}, {0.1f, 0.1f, 0.012f}, kSteel, 0);
            box({0.0f, ya, 0.07f - 0.88f * L}, {0.03f, 0.03f, 0.03f}, 3.0f * c, 41);
            box({-0.035f, yb, 0.03f + 0.12f * L}, {0.02f, 0.8f * h, 0.05f}, Rgb(0.3f, 1.4f, 0.2f), 41);
            break;
        case 7:  // cryo
            box({-0.04f, yb - 0.01f, 0.08f - 0.19f * L}, {0.03f, 0.03f, 0.434f * L}, kFrost, 0);
            box({0.04f, yb - 0.01f, 0.08f - 0.19f * L}, {0.03f, 0.03f, 0.434f * L}, kFrost, 0);
            box({0.0f, ya, zm}, {0.05f, 0.05f, 0.03f}, 2.0f * c, 41);
            break;
        case 8: {  // graviton
            const float z = 0.1f - 0.88f * L;
            for (const glm::vec2 o :
                 {glm::vec2(0.045f, 0.0f), glm::vec2(-0.0225f, 0.03897f), glm::vec2(-0.0225f, -0.03897f)})
                box({o.x, ya + o.y, z}, {0.015f, 0.015f, 0.07f}, kGripBlack, 0);
            box({0.0f, ya, 0.06f - 0.88f * L}, glm::vec3(0.035f), Rgb(0.01f, 0.0f, 0.02f), 41);
            box({0.0f, ya, 0.13f - 0.88f * L}, {0.07f, 0.07f, 0.01f}, 2.0f * c, 41);
            break;
        }
        default:  // scatter
            box({0.0f, ya, zm}, {0.08f, 0.035f, 0.03f}, kGunmetal, 0);
            for (const float x : {-0.025f, 0.0f, 0.025f})
                box({x, ya, 0.064f - 0.88f * L}, glm::vec3(0.012f), 3.0f * c, 41);
            box({0.0f, 0.015f + 0.6f * h, 0.16f - 0.88f * L}, {0.04f, 0.03f, 0.08f}, kGripBlack, 0);
            break;
    }
    if (e.stocked) box({0.0f, yb - 0.01f, 0.17f + 0.12f * L}, {0.04f, 0.9f * h, 0.18f}, kGripBlack, 0);
}

void energy_gadget_boxes(EnergyGadget g, const glm::mat4& T, std::vector<PosedPart>& out) {
    auto box = [&](glm::vec3 at, glm::vec3 size, Rgb tint, uint32_t material) {
        energy_box(T, at, size, tint, material, out);
    };
    auto grip_and_body = [&] {
        box({0.0f, 0.0f, 0.02f}, {0.035f, 0.11f, 0.045f}, kGripBlack, 0);
        box({0.0f, 0.09f, -0.06f}, {0.07f, 0.07f, 0.22f}, kGunmetal, 0);
    };
    const Rgb magnet(0.75f, 0.05f, 0.04f);
    switch (g) {
        case EnergyGadget::GrappleHook:
            grip_and_body();
            box({0.0f, 0.09f, -0.18f}, {0.03f, 0.03f, 0.05f}, kSteel, 0);
            for (const glm::vec2 o :
                 {glm::vec2(0.03f, 0.09f), glm::vec2(-0.015f, 0.11598f), glm::vec2(-0.015f, 0.06402f)})
                box({o.x, o.y, -0.21f}, {0.012f, 0.012f, 0.04f}, kSteel, 0);
            box({0.045f, 0.08f, -0.04f}, {0.02f, 0.06f, 0.06f}, Rgb(0.4f, 0.3f, 0.15f), 0);
            break;
        case EnergyGadget::Teleporter:
            grip_and_body();
            box({0.0f, 0.09f, -0.18f}, {0.06f, 0.06f, 0.02f}, 3.0f * Rgb(0.55f, 0.15f, 1.0f), 41);
            break;
        case EnergyGadget::TeleportPad:
            box({0.0f, 0.0f, -0.05f}, {0.3f, 0.04f, 0.3f}, kGunmetal, 0);
            box({0.0f, 0.025f, -0.05f}, {0.22f, 0.012f, 0.22f}, Rgb(0.25f, 2.125f, 2.5f), 41);
            break;
        case EnergyGadget::Jetpack:
        case EnergyGadget::Glider: {
            const Rgb nozzle = g == EnergyGadget::Jetpack ? Rgb(2.0f, 0.9f, 0.16f) : Rgb(2.0f, 1.2f, 0.3f);
            box({0.0f, 0.12f, 0.05f}, {0.18f, 0.24f, 0.1f}, kGunmetal, 0);
            for (const float x : {-0.06f, 0.06f}) {
                box({x, 0.08f, 0.12f}, {0.06f, 0.2f, 0.06f}, kSteel, 0);
                box({x, -0.03f, 0.12f}, {0.05f, 0.03f, 0.05f}, nozzle, 41);
            }
            if (g == EnergyGadget::Glider)
                box({0.0f, 0.24f, 0.05f}, {0.5f, 0.02f, 0.12f}, Rgb(0.9f, 0.45f, 0.1f), 0);
            break;
        }
        case EnergyGadget::GravityBoots:
            for (const float s : {-1.0f, 1.0f}) {
                box({0.06f * s, 0.05f, 0.0f}, {0.08f, 0.14f, 0.1f}, kGunmetal, 0);
                box({0.06f * s, 0.0f, -0.04f}, {0.08f, 0.04f, 0.18f}, kGripBlack, 0);
                box({0.06f * s, -0.025f, -0.04f}, {0.07f, 0.01f, 0.16f}, Rgb(0.5f, 1.25f, 2.5f), 41);
            }
            break;
        case EnergyGadget::ShieldGenerator:
            grip_and_body();
            box({0.0f, 0.09f, -0.16f}, {0.16f, 0.16f, 0.02f}, kGunmetal, 0);
            box({0.0f, 0.09f, -0.18f}, {0.12f, 0.12f, 0.01f}, 2.0f * Rgb(0.25f, 0.65f, 1.0f), 41);
            break;
        case EnergyGadget::Scanner:
            grip_and_body();
            for (const float x : {-0.03f, 0.03f}) {
                box({x, 0.09f, -0.14f}, {0.045f, 0.045f, 0.1f}, kGripBlack, 0);
                box({x, 0.09f, -0.192f}, {0.035f, 0.035f, 0.004f}, 2.0f * Rgb(0.25f, 1.0f, 0.35f), 41);
            }
            break;
        case EnergyGadget::MagnetGun:
            grip_and_body();
            box({-0.035f, 0.09f, -0.2f}, {0.025f, 0.06f, 0.06f}, magnet, 0);
            box({0.035f, 0.09f, -0.2f}, {0.025f, 0.06f, 0.06f}, magnet, 0);
            box({0.0f, 0.09f, -0.16f}, {0.095f, 0.06f, 0.025f}, magnet, 0);
            break;
        case EnergyGadget::PortalGun:
            grip_and_body();
            box({0.0f, 0.09f, -0.06f}, {0.075f, 0.075f, 0.22f}, Rgb(0.8f, 0.82f, 0.85f), 0);
            box({0.0f, 0.09f, -0.18f}, glm::vec3(0.04f), Rgb(0.3f, 1.2f, 3.0f), 41);
            box({0.0f, 0.09f, 0.06f}, glm::vec3(0.03f), Rgb(3.0f, 1.05f, 0.15f), 41);
            break;
        case EnergyGadget::Drone:
            box({0.0f, 0.08f, -0.05f}, {0.12f, 0.05f, 0.12f}, kSteel, 0);
            for (const glm::vec2 r : {glm::vec2(-0.1f, -0.15f), glm::vec2(0.1f, -0.15f),
                                      glm::vec2(-0.1f, 0.05f), glm::vec2(0.1f, 0.05f)})
                box({r.x, 0.1f, r.y}, {0.08f, 0.01f, 0.08f}, kGripBlack, 0);
            box({0.0f, 0.06f, -0.115f}, glm::vec3(0.025f), Rgb(0.9f, 2.85f, 3.0f), 41);
            break;
    }
}

}  // namespace

glm::vec3 energy_box_muzzle(const EnergyLook& look) {
    const float h = look.heavy ? 0.11f : 0.075f;
    return {0.0f, 0.055f + 0.6f * h, 0.08f - 0.88f * look.units / 16.0f};
}

void draw_energy_weapon(const EnergyLook& look, const glm::mat4& m, std::vector<PosedPart>& out) {
    if (look.baked_shape) {
        PosedPart p;
        p.model = m;
        p.shape = uint16_t(first_shape_ids().first_energy_shape + *look.baked_shape);
        p.packed_material = look.baked_material;
        out.push_back(p);
        return;
    }
    if (look.gadget)
        energy_gadget_boxes(*look.gadget, m, out);
    else
        energy_weapon_boxes(look, m, out);
}

glm::mat4 held_energy_frame(const EnergyLook& look, const glm::mat4& hand) {
    if (!look.baked_shape) return hand;
    return hand * held_energy_pose(held_energy_span(look.units, look.gadget.has_value()));
}

void held_energy_model(const EnergyLook& look, const glm::mat4& hand, std::vector<PosedPart>& out) {
    draw_energy_weapon(look, held_energy_frame(look, hand), out);
}

glm::mat4 carried_energy_frame(const EnergyLook& look, const glm::mat4& frame) {
    if (!look.baked_shape) return frame;
    return frame * energy_quarter_turn();
}

void carried_energy_model(const EnergyLook& look, const glm::mat4& frame, std::vector<PosedPart>& out) {
    draw_energy_weapon(look, carried_energy_frame(look, frame), out);
}

void draw_block_in_hand(const glm::mat4& hand, uint32_t rgb, uint32_t material, std::vector<PosedPart>& out) {
    // The map colour is display-encoded; parts are tinted in linear light.
    const glm::vec3 shown(float(rgb & 0xFFu) / 255.0f, float((rgb >> 8) & 0xFFu) / 255.0f,
                          float((rgb >> 16) & 0xFFu) / 255.0f);
    const glm::vec3 tint = glm::pow(shown, glm::vec3(2.2f));
    PosedPart p;
    p.model = box_matrix(hand, {0.0f, 0.02f, -0.17f}, glm::vec3(0.22f));
    p.tint = glm::vec4(tint, 1.0f);
    p.packed_material = material;
    out.push_back(p);
}

}  // namespace mf::models
