#include "gun_models.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "embedded/bow_shapes.h"
#include "embedded/gun_shapes.h"
#include "solids.h"

namespace mf::modelgen {
namespace {

using base::json::Value;
using Rgb = glm::vec3;

// A box of half sizes h centred at c, turned by `angle` about the x axis.
void gm_tilted_box(Mesh& m, glm::vec3 c, glm::vec3 h, float angle, Rgb shade) {
    const float co = std::cos(angle), si = std::sin(angle);
    frame_box(m, c, {h.x, 0, 0}, {0, h.y * co, h.y * si}, {0, -h.z * si, h.z * co}, shade);
}

std::string text_of(const Value& e, std::string_view key) {
    const Value* v = e.find(key);
    return v && v->as_string() ? *v->as_string() : std::string();
}

float number_of(const Value& e, std::string_view key, float fallback = 0.0f) {
    const Value* v = e.find(key);
    if (!v) return fallback;
    if (const auto* d = std::get_if<double>(&v->data)) return float(*d);
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return float(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return float(*i);
    return fallback;
}

bool flag_of(const Value& e, std::string_view key) {
    const Value* v = e.find(key);
    return v && v->as_bool() && *v->as_bool();
}

bool has(std::string_view id, std::string_view part) {
    return id.find(part) != std::string_view::npos;
}

struct Palette {
    Rgb metal, body, wood, trim;
};

Palette palette_of(std::string_view family, uint64_t index) {
    const Rgb black(0.12f, 0.115f, 0.11f), blued(0.19f, 0.19f, 0.2f), steel(0.42f, 0.43f, 0.46f),
        walnut(0.40f, 0.22f, 0.11f), beech(0.58f, 0.38f, 0.2f), brass(0.74f, 0.56f, 0.22f),
        polymer(0.16f, 0.15f, 0.14f);
    if (family == "black_powder") return {Rgb(0.24f, 0.24f, 0.26f), walnut, walnut, brass};
    if (family == "revolver") return {steel, steel, walnut, brass};
    if (family == "pistol") return {blued, polymer, polymer, steel};
    if (family == "launcher") return {Rgb(0.28f, 0.32f, 0.18f), Rgb(0.3f, 0.34f, 0.2f), black, steel};
    if (family == "flare") return {Rgb(0.92f, 0.42f, 0.08f), Rgb(0.92f, 0.42f, 0.08f), black, black};
    if (family == "steampunk") return {brass, Rgb(0.62f, 0.34f, 0.17f), walnut, Rgb(0.3f, 0.3f, 0.32f)};
    if (family == "sniper" || family == "shotgun") return {blued, blued, index % 2 ? beech : walnut, black};
    if ((family == "smg" || family == "rifle") && index % 3 == 0) return {black, black, walnut, steel};
    return {black, Rgb(0.2f, 0.2f, 0.21f), polymer, steel};
}

// One firearm from its catalogue entry: every measure the game also reads (length, muzzle,
// sight height, hold) is taken from the entry, so the model ends where the shots start.
Rig gun_model(const Value& e) {
    const std::string id = text_of(e, "id"), family = text_of(e, "family"), hold = text_of(e, "hold"),
                      ammo = text_of(e, "ammo"), cycle = text_of(e, "cycle");
    const float L = number_of(e, "length", 0.9f);
    const Value* mz_value = e.find("muzzle");
    glm::vec3 muzzle(0.0f, 0.07f, -0.6f * L);
    if (mz_value && mz_value->as_array() && mz_value->as_array()->size() == 3) {
        const auto& a = *mz_value->as_array();
        const auto num = [](const Value& v) {
            if (const auto* d = std::get_if<double>(&v.data)) return float(*d);
            if (const auto* u = std::get_if<uint64_t>(&v.data)) return float(*u);
            if (const auto* i = std::get_if<int64_t>(&v.data)) return float(*i);
            return 0.0f;
        };
        muzzle = {num(a[0]), num(a[1]), num(a[2])};
    }
    const float sight = number_of(e, "sight", muzzle.y + 0.04f);
    const uint64_t magazine = uint64_t(number_of(e, "magazine", 1.0f));
    const uint64_t index = uint64_t(number_of(e, "index", 0.0f));
    const bool scope = flag_of(e, "scope"), pistol = hold == "pistol";
    const Palette pal = palette_of(family, index);
    const float ay = muzzle.y, mz = muzzle.z, rear = mz + L;
    const float ax = muzzle.x;

    Mesh x;
    // Barrel radius by what it fires.
    float r = pistol ? 0.011f : 0.012f;
    if (family == "shotgun") r = 0.016f;
    if (family == "lmg") r = 0.015f;
    if (family == "black_powder") r = pistol ? 0.012f : 0.013f;
    if (family == "flare") r = 0.02f;
    if (id == "hand-cannon" || id == "punt-gun" || id == "elephant-gun" || id == "anti-materiel") r *= 1.6f;
    const bool tube_launcher = family == "launcher" && id != "grenade-pistol" && id != "harpoon-gun";
    if (tube_launcher) r = id == "grenade-revolver" ? 0.02f : 0.045f;

    // The receiver: on a pistol a slide the whole length over a frame; on a long gun a block
    // between the barrel and the stock.
    const float front = pistol ? mz + 0.01f : std::max(mz * 0.45f, -0.3f);
    const float back = pistol ? rear : std::min(0.06f + 0.05f * L, rear);
    if (tube_launcher) {
        tube(x, {ax, ay, mz}, {ax, ay, rear}, r, r, 12, pal.body);
        tube(x, {ax, ay, mz}, {ax, ay, mz + 0.06f}, r * 1.15f, r * 1.15f, 12, pal.trim);
        if (id == "bazooka" || id == "recoilless" || id == "rocket-launcher")
            tube(x, {ax, ay, rear - 0.08f}, {ax, ay, rear}, r * 1.1f, r * 1.35f, 12, pal.trim);
        // Front and rear sight posts up to the sight line, a sight box on the left and the
        // front grip.
        const float post = std::max(sight, ay + r + 0.01f);
        box(x, {-0.003f, ay + r * 0.8f, mz + 0.08f}, {0.003f, post, mz + 0.09f}, pal.trim);
        box(x, {-0.008f, ay + r * 0.8f, -0.06f}, {0.008f, post, -0.05f}, pal.trim);
        box(x, {ax - r - 0.03f, ay, -0.12f}, {ax - r, ay + 0.035f, -0.04f}, pal.wood);
        gm_tilted_box(x, {0.0f, ay - r - 0.045f, mz * 0.45f}, {0.014f, 0.045f, 0.018f}, -0.2f, pal.wood);
    } else if (pistol) {
        box(x, {-0.014f, ay - 0.012f, mz + 0.005f}, {0.014f, ay + 0.016f, rear}, pal.metal);
        box(x, {-0.013f, ay - 0.034f, mz + 0.02f}, {0.013f, ay - 0.012f, std::min(rear, 0.035f)}, pal.body);
    } else {
        box(x, {-0.021f, ay - 0.04f, front}, {0.021f, ay + 0.018f, back}, pal.body);
    }

    // Barrels. A rotary gun's barrels and their clamps are a bone of their own, pivoted on the
    // barrel axis, so that the drawing can turn them as the gun spins up.
    const bool rotary = id == "minigun" || id == "gatling" || id == "boiler-gatling";
    Mesh spinning;
    if (tube_launcher) {
    } else if (rotary) {
        const int n = id == "gatling" ? 8 : 6;
        for (int k = 0; k < n; ++k) {
            const float t = 2.0f * kPi * float(k) / float(n);
            const glm::vec3 o(0.032f * std::cos(t), 0.032f * std::sin(t), 0.0f);
            tube(spinning, {o.x, o.y, mz}, {o.x, o.y, front}, 0.01f, 0.01f, 6, pal.metal);
        }
        for (const float z : {mz + 0.02f, 0.5f * (mz + front)})
            tube(spinning, {0, 0, z}, {0, 0, z + 0.02f}, 0.05f, 0.05f, 12, pal.trim);
    } else if (id == "pepperbox") {
        for (int k = 0; k < 6; ++k) {
            const float t = 2.0f * kPi * float(k) / 6.0f;
            tube(x, {0.013f * std::cos(t), ay + 0.013f * std::sin(t), mz},
                 {0.013f * std::cos(t), ay + 0.013f * std::sin(t), front}, 0.007f, 0.007f, 6, pal.metal);
        }
    } else if (id == "duck-foot") {
        for (int k = 0; k < 4; ++k) {
            const float spread = (float(k) - 1.5f) * 0.06f;
            tube(x, {0, ay, front}, {spread * -mz, ay, mz + 0.008f}, 0.008f, 0.008f, 6, pal.metal);
        }
        // The band that holds the fanned muzzles together.
        box(x, {0.09f * mz, ay - 0.01f, mz}, {-0.09f * mz, ay + 0.01f, mz + 0.012f}, pal.trim);
    } else if (family == "shotgun" && magazine == 2) {
        for (const float s : {-1.0f, 1.0f})
            tube(x, {s * 0.014f, ay, mz}, {s * 0.014f, ay, front}, r * 0.9f, r * 0.9f, 8, pal.metal);
        box(x, {-0.004f, ay + r * 0.6f, mz}, {0.004f, ay + r * 0.9f, front}, pal.metal);  // rib
    } else {
        tube(x, {ax, ay, mz}, {ax, ay, front}, r, r, 8, pal.metal);
        if (id == "blunderbuss" || id == "punt-gun")
            tube(x, {ax, ay, mz + 0.08f}, {ax, ay, mz}, r, r * 1.9f, 10, pal.trim);
        if (has(id, "silenced") || has(id, "suppressed") || has(id, "silent"))
            tube(x, {ax, ay, mz}, {ax, ay, mz + 0.12f * std::max(L, 0.4f)}, r * 2.1f, r * 2.1f, 10,
                 Rgb(0.08f, 0.08f, 0.09f));
        // A muzzle ring.
        tube(x, {ax, ay, mz}, {ax, ay, mz + 0.012f}, r * 1.25f, r * 1.25f, 8, pal.metal);
    }

    // Grip, leaning back, and the trigger in its guard.
    // A short gun's grip keeps within its length.
    const float grip_z = std::min(0.012f, rear - 0.034f);
    gm_tilted_box(x, {0.0f, -0.025f, grip_z}, {0.014f, 0.05f, 0.02f}, -0.26f, pistol ? pal.body : pal.wood);
    box(x, {-0.003f, ay - 0.06f, -0.045f}, {0.003f, ay - 0.056f, 0.0f}, pal.metal);
    box(x, {-0.0025f, ay - 0.056f, -0.03f}, {0.0025f, ay - 0.036f, -0.022f}, pal.metal);

    // Stock and fore-end of a long gun.
    if (!pistol && !tube_launcher && rear > back + 0.02f) {
        const float wrist = back + 0.35f * (rear - back);
        const Rgb stock = pal.wood;
        box(x, {-0.016f, ay - 0.05f, back}, {0.016f, ay - 0.004f, wrist}, stock);
        box(x, {-0.019f, ay - 0.1f, wrist}, {0.019f, ay, rear - 0.012f}, stock);
        box(x, {-0.02f, ay - 0.103f, rear - 0.012f}, {0.02f, ay + 0.002f, rear}, Rgb(0.08f, 0.08f, 0.08f));
        const float fore_end = family == "black_powder" ? mz * 0.88f : front + 0.55f * (mz - front);
        box(x, {-0.018f, ay - r - 0.028f, fore_end}, {0.018f, ay - r * 0.2f, front}, stock);
    }
    if (family == "black_powder" && !pistol) {
        // The lock plate and the hammer.
        box(x, {0.019f, ay - 0.03f, -0.02f}, {0.024f, ay + 0.005f, 0.05f}, pal.trim);
        gm_tilted_box(x, {0.022f, ay + 0.02f, 0.03f}, {0.004f, 0.018f, 0.006f}, 0.5f, pal.metal);
    }
    if (family == "black_powder" && pistol)
        gm_tilted_box(x, {0.0f, ay + 0.024f, rear - 0.02f}, {0.004f, 0.016f, 0.005f}, 0.5f, pal.metal);

    // What holds the rounds.
    const bool cartridges = ammo == "RifleCartridge" || ammo == "HeavyCartridge" || ammo == "PistolCartridge";
    if (family == "revolver" || id == "grenade-revolver") {
        const float cr = id == "grenade-revolver" ? 0.06f : 0.021f;
        const float cz = id == "grenade-revolver" ? mz * 0.35f : -0.012f;
        tube(x, {0, ay - 0.004f, cz - 0.022f}, {0, ay - 0.004f, cz + 0.022f}, cr, cr,
             int(std::clamp<uint64_t>(magazine, 5, 12)), pal.metal);
        gm_tilted_box(x, {0.0f, ay + 0.022f, rear - 0.015f}, {0.004f, 0.014f, 0.005f}, 0.6f, pal.metal);
    } else if (family == "steampunk") {
        // A brass boiler on top, a pressure gauge and copper pipes.
        const float len = std::min(0.18f, 0.25f * L);
        tube(x, {0, ay + 0.045f, front + 0.02f}, {0, ay + 0.045f, front + 0.02f + len}, 0.026f, 0.026f, 10,
             pal.metal);
        tube(x, {0.028f, ay + 0.05f, front + 0.04f}, {0.04f, ay + 0.05f, front + 0.04f}, 0.015f, 0.015f, 10,
             Rgb(0.9f, 0.88f, 0.8f));
        tube(x, {0.015f, ay + 0.02f, front + len}, {0.015f, ay + 0.004f, mz * 0.6f}, 0.005f, 0.005f, 6,
             pal.body);
        if (magazine >= 10)
            box(x, {-0.012f, ay - 0.11f, front + 0.01f}, {0.012f, ay - 0.04f, front + 0.06f}, pal.body);
    } else if (cartridges && magazine > 49) {
        if (id == "belt-lmg" || id == "minigun" || id == "buzzsaw")
            box(x, {-0.09f, ay - 0.11f, front}, {-0.022f, ay - 0.01f, front + 0.1f},
                Rgb(0.25f, 0.28f, 0.16f));
        else  // a drum under the receiver
            tube(x, {-0.025f, ay - 0.085f, front + 0.06f}, {0.025f, ay - 0.085f, front + 0.06f}, 0.06f, 0.06f,
                 16, pal.metal);
    } else if (cartridges && magazine >= 10 && !pistol) {
        const float h = 0.06f + 0.0025f * float(std::min<uint64_t>(magazine, 40));
        gm_tilted_box(x, {0.0f, ay - 0.04f - h / 2.0f, front + 0.045f}, {0.011f, h / 2.0f, 0.026f}, 0.18f,
                      pal.metal);
    } else if (cartridges && pistol && magazine >= 5) {
        gm_tilted_box(x, {0.0f, -0.078f, grip_z + 0.014f}, {0.015f, 0.005f, 0.022f}, -0.26f, pal.metal);
    } else if (family == "shotgun" && magazine >= 4 && id != "drum-shotgun") {
        tube(x, {0, ay - r - 0.012f, mz * 0.85f}, {0, ay - r - 0.012f, front}, 0.011f, 0.011f, 8, pal.metal);
    } else if (id == "drum-shotgun") {
        tube(x, {-0.03f, ay - 0.08f, front + 0.05f}, {0.03f, ay - 0.08f, front + 0.05f}, 0.07f, 0.07f, 16,
             pal.metal);
    } else if (id == "harmonica-gun") {
        box(x, {-0.08f, ay - 0.015f, -0.03f}, {0.08f, ay + 0.015f, 0.01f}, pal.trim);
    } else if (ammo == "SteamCell") {
        box(x, {-0.03f, ay - 0.03f, front}, {0.03f, ay + 0.03f, front + 0.12f}, pal.trim);
    }

    // How the gun is worked between shots.
    if (cycle == "gun_bolt") {
        tube(x, {0.021f, ay, back - 0.03f}, {0.055f, ay - 0.02f, back - 0.03f}, 0.004f, 0.004f, 6, pal.metal);
        tube(x, {0.055f, ay - 0.02f, back - 0.03f}, {0.062f, ay - 0.024f, back - 0.03f}, 0.009f, 0.009f, 8,
             pal.metal);
    } else if (cycle == "gun_lever") {
        box(x, {-0.003f, ay - 0.1f, -0.05f}, {0.003f, ay - 0.094f, 0.06f}, pal.metal);
        box(x, {-0.003f, ay - 0.1f, 0.054f}, {0.003f, ay - 0.04f, 0.06f}, pal.metal);
    } else if (cycle == "gun_pump") {
        tube(x, {0, ay - r - 0.012f, front + 0.5f * (mz - front)},
             {0, ay - r - 0.012f, front + 0.2f * (mz - front)}, 0.02f, 0.02f, 8, pal.wood);
    }
    if (family == "lmg" || id == "anti-materiel") {
        // A folded bipod under the barrel.
        for (const float s : {-1.0f, 1.0f})
            tube(x, {s * 0.01f, ay - r, mz * 0.75f}, {s * 0.03f, ay - 0.2f, mz * 0.7f}, 0.004f, 0.004f, 6,
                 pal.metal);
    }

    // Sights: a scope on its rings at the sight height, else a front post and a rear notch whose
    // top is the sight height.
    if (scope) {
        const float sr = std::clamp(sight - ay - 0.012f, 0.012f, 0.02f);
        tube(x, {0, sight, -0.16f}, {0, sight, 0.06f}, sr, sr, 12, Rgb(0.06f, 0.06f, 0.07f));
        tube(x, {0, sight, -0.22f}, {0, sight, -0.16f}, sr * 1.4f, sr, 12, Rgb(0.06f, 0.06f, 0.07f));
        tube(x, {0, sight, 0.06f}, {0, sight, 0.1f}, sr, sr * 1.2f, 12, Rgb(0.06f, 0.06f, 0.07f));
        for (const float z : {-0.1f, 0.03f})
            box(x, {-0.006f, ay + 0.012f, z}, {0.006f, sight, z + 0.014f}, pal.metal);
    } else if (!tube_launcher) {
        const float top = std::max(sight, ay + r + 0.006f);
        box(x, {ax - 0.002f, ay + r * 0.5f, mz + 0.012f}, {ax + 0.002f, top, mz + 0.02f}, pal.metal);
        // The rear sight: a block on the receiver up to just under the sight line, with two low
        // ears either side of the notch.
        const float notch_z = pistol ? rear - 0.012f : back - 0.02f;
        const float ear = std::min(0.006f, 0.5f * (top - ay));
        box(x, {-0.011f, ay + 0.01f, notch_z}, {0.011f, top - ear, notch_z + 0.01f}, pal.metal);
        box(x, {-0.011f, top - ear, notch_z}, {-0.003f, top, notch_z + 0.01f}, pal.metal);
        box(x, {0.003f, top - ear, notch_z}, {0.011f, top, notch_z + 0.01f}, pal.metal);
    }

    Rig m;
    m.model.id = text_of(e, "model").empty() ? "gun-" + id : text_of(e, "model");
    m.model.height = L;
    models::Bone b;
    b.name = "body";
    b.shape = 0;
    m.model.bones.push_back(std::move(b));
    m.meshes.push_back(std::move(x));
    if (rotary) {
        models::Bone barrels;
        barrels.name = "barrels";
        barrels.parent = 0;
        barrels.pivot = {0.0f, ay, 0.0f};
        barrels.shape = 1;
        m.model.bones.push_back(std::move(barrels));
        m.meshes.push_back(std::move(spinning));
    }
    return m;
}

// A bow stave's curve: offset toward the string (+z) at height t of the half limb (0 grip, 1 tip).
float stave_z(float t, bool recurve) {
    const float base = 0.07f * t * t;
    if (!recurve || t < 0.78f) return base;
    // The tip turns back away from the string.
    const float u = (t - 0.78f) / 0.22f;
    return base - 0.06f * u * u;
}

// One bow or crossbow from its arsenal row: the stave or stock as long as the row's length.
Rig bow_model(const Value& e) {
    const std::string id = text_of(e, "id"), kind = text_of(e, "kind"), weight = text_of(e, "weight");
    const float L = number_of(e, "length", 1.2f);
    const float draw = number_of(e, "draw", 1.0f);
    Mesh x;
    const Rgb cord(0.82f, 0.78f, 0.66f), leather(0.3f, 0.18f, 0.1f), steel(0.5f, 0.52f, 0.55f);
    if (kind == "crossbow") {
        // Built nose toward −z, then turned end for end: held, the nose points away from the
        // archer along the frame's +z.
        const Rgb wood = id == "arbalest" ? Rgb(0.36f, 0.22f, 0.12f) : Rgb(0.5f, 0.33f, 0.17f);
        const bool steel_prod = id == "arbalest" || id == "hand-crossbow";
        const float half = 0.5f * L,
                    span = (id == "hand-crossbow" ? 0.5f : 0.72f) * L * std::max(draw, 1.0f) / 1.3f;
        // The stock from the butt (+z) to the nose (−z), the trigger under it.
        box(x, {-0.022f, -0.03f, -half}, {0.022f, 0.02f, half}, wood);
        box(x, {-0.024f, -0.06f, 0.25f * half}, {0.024f, -0.03f, half}, wood);
        box(x, {-0.003f, -0.07f, -0.02f}, {0.003f, -0.03f, 0.0f}, steel);
        // The prod across the nose, swept forward at its ends, and the string to the nut.
        const float pz = -0.84f * half, py = 0.03f;
        const Rgb prod = steel_prod ? steel : Rgb(0.55f, 0.38f, 0.2f);
        for (const float s : {-1.0f, 1.0f}) {
            tube(x, {0, py, pz}, {s * 0.5f * span, py, pz - 0.04f}, 0.016f, 0.01f, 6, prod);
            tube(x, {s * 0.5f * span, py, pz - 0.04f}, {0, py + 0.012f, 0.05f * half}, 0.003f, 0.003f, 4,
                 cord);
        }
        box(x, {-0.012f, py - 0.005f, 0.04f * half}, {0.012f, py + 0.02f, 0.1f * half}, steel);  // the nut
        if (id == "arbalest") {  // the stirrup at the nose
            tube(x, {-0.05f, py, -half}, {0.05f, py, -half}, 0.006f, 0.006f, 6, steel);
            for (const float s : {-1.0f, 1.0f})
                tube(x, {s * 0.05f, py, -half}, {s * 0.02f, py, -0.86f * half}, 0.006f, 0.006f, 6, steel);
        }
        if (id == "repeating-crossbow") {  // the bolt box on top and its lever
            box(x, {-0.02f, py + 0.02f, -0.6f * half}, {0.02f, py + 0.1f, 0.1f * half}, wood);
            tube(x, {0.025f, py + 0.06f, 0.0f}, {0.03f, py - 0.02f, 0.8f * half}, 0.006f, 0.006f, 6, steel);
        }
        // A half turn about y keeps the faces' winding.
        for (Vert& v : x.v) {
            v.p.x = -v.p.x, v.p.z = -v.p.z;
            v.n.x = -v.n.x, v.n.z = -v.n.z;
        }
    } else {
        // The stave: the grip at the origin, each limb in five bends to its tip, the string between
        // the tips toward +z. A yumi's grip sits a third of the way up.
        const bool recurve = id == "recurve-bow" || id == "composite-bow" || id == "horn-bow";
        const bool yumi = id == "yumi";
        Rgb wood(0.6f, 0.42f, 0.22f);
        if (id == "warbow") wood = Rgb(0.68f, 0.4f, 0.18f);
        if (id == "recurve-bow") wood = Rgb(0.35f, 0.2f, 0.1f);
        if (id == "composite-bow") wood = Rgb(0.28f, 0.2f, 0.14f);
        if (id == "horn-bow") wood = Rgb(0.82f, 0.76f, 0.62f);
        if (yumi) wood = Rgb(0.8f, 0.66f, 0.36f);
        const float thick = (weight == "heavy" ? 0.02f : 0.016f) * std::clamp(draw, 0.8f, 1.5f);
        const float up = yumi ? 0.64f * L : 0.5f * L, down = yumi ? 0.36f * L : 0.5f * L;
        glm::vec3 tips[2];
        for (int side = 0; side < 2; ++side) {
            const float reach = side == 0 ? up : down, sign = side == 0 ? 1.0f : -1.0f;
            glm::vec3 prev(0.0f, sign * 0.06f, 0.0f);
            for (int k = 1; k <= 5; ++k) {
                const float t = float(k) / 5.0f;
                const glm::vec3 at(0.0f, sign * (0.06f + (reach - 0.06f) * t), stave_z(t, recurve));
                const float r0 = thick * (1.0f - 0.55f * float(k - 1) / 5.0f),
                            r1 = thick * (1.0f - 0.55f * t);
                const Rgb tint = id == "composite-bow" && k == 5 ? Rgb(0.12f, 0.1f, 0.08f)
                                 : yumi && k % 2 == 0            ? Rgb(0.1f, 0.08f, 0.07f)
                                                                 : wood;
                tube(x, prev, at, r0, r1, 6, tint);
                prev = at;
            }
            tips[side] = prev;
            // A nock at the tip.
            box(x, prev - glm::vec3(0.006f), prev + glm::vec3(0.006f), leather);
        }
        // The wrapped grip and the arrow shelf.
        box(x, {-0.018f, -0.07f, -0.014f}, {0.018f, 0.07f, 0.016f}, leather);
        box(x, {0.016f, 0.07f, -0.01f}, {0.024f, 0.08f, 0.012f}, leather);
        // The string, braced clear of the grip.
        tube(x, tips[0], {0.0f, 0.0f, 0.12f}, 0.003f, 0.003f, 4, cord);
        tube(x, {0.0f, 0.0f, 0.12f}, tips[1], 0.003f, 0.003f, 4, cord);
    }
    return one_part_rig("bow-" + id, L, std::move(x));
}

std::string_view bytes_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<Rig> gun_models(std::string_view gun_catalogue) {
    auto doc = base::json::parse(gun_catalogue);
    const Value* guns = doc && doc->as_object() ? doc->find("guns") : nullptr;
    if (!guns || !guns->as_array()) throw std::runtime_error("the gun catalogue has no list of guns");
    std::vector<Rig> out;
    for (const Value& e : *guns->as_array())
        out.push_back(gun_model(e));
    return out;
}

std::vector<Rig> bow_models(std::string_view arsenal) {
    auto doc = base::json::parse(arsenal);
    const Value* weapons = doc && doc->as_object() ? doc->find("weapons") : nullptr;
    if (!weapons || !weapons->as_array()) throw std::runtime_error("the arsenal has no list of weapons");
    std::vector<Rig> out;
    for (const Value& e : *weapons->as_array())
        if (text_of(e, "rig") == "bow") out.push_back(bow_model(e));
    return out;
}

std::string_view embedded_gun_catalogue() {
    return bytes_text(embedded::gun_shapes());
}

std::string_view embedded_arsenal() {
    return bytes_text(embedded::bow_shapes());
}

}  // namespace mf::modelgen
