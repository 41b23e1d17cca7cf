#include "models/creatures/pets.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "base/text.h"
#include "models/posing.h"
#include "models/props/named_props.h"

namespace mf::models {
namespace {

const Clip* pet_clip_or_first(const Model& model, const std::string& name) {
    if (const Clip* c = find_clip(model, name)) return c;
    return model.clips.empty() ? nullptr : &model.clips.front();
}

// Into (−π, π].
float pet_wrap_angle(float a) {
    a = std::fmod(a + base::kPi, base::kTwoPi);
    if (a <= 0.0f) a += base::kTwoPi;
    return a - base::kPi;
}

// A sparkle drawn without a glyph emitter: a small glowing cube.
void push_sparkle(const glm::vec3& at, float size, float phase, const glm::vec4& colour,
                  std::vector<PosedPart>& out) {
    PosedPart p;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = glm::rotate(m, phase, glm::vec3(0.0f, 1.0f, 0.0f));
    p.model = glm::scale(m, glm::vec3(size));
    p.tint = colour;
    p.packed_material = 26;
    p.shape = 0;
    out.push_back(p);
}

}  // namespace

glm::vec3 glow_colour(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == '#')
        ++i;
    const std::string digits = text.substr(i);
    uint32_t v = 0;
    bool ok = !digits.empty() && digits.size() <= 8;
    for (char c : digits) {
        const int d = base::hex_digit(c);
        if (d < 0) ok = false;
        v = v * 16u + uint32_t(std::max(d, 0));
    }
    if (!ok) return glm::vec3(1.0f);
    const auto lin = [](uint32_t byte) { return std::pow(float(byte) / 255.0f, 2.2f); };
    return {lin((v >> 16) & 0xFF), lin((v >> 8) & 0xFF), lin(v & 0xFF)};
}

float sparkle_hash(uint32_t i, float clock) {
    const float f = std::floor(6.0f * clock);
    uint32_t u = 0;
    if (f >= 4294967295.0f)
        u = 0xFFFFFFFFu;
    else if (f > 0.0f)
        u = uint32_t(f);
    uint32_t h = (i * 0x9E3779B1u) ^ (u * 0x85EBCA77u);
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    return float((h & 0xFFFFFFu) ^ (h >> 12)) * (1.0f / 16777216.0f);
}

size_t draw_pet(PetState& s, const PetLook& look, const PetOwner& owner, const glm::vec3& view,
                std::vector<PosedPart>& out, SparkleFn sparkle) {
    const Model* model = find_archive_model(look.modele);
    if (!model) return 0;
    const size_t before = out.size();
    const float hover = look.vol ? 1.75f + 0.12f * std::sin(2.1f * owner.clock) : 0.0f;
    const float cy = std::cos(owner.yaw), sy = std::sin(owner.yaw);
    // The spot behind the owner's left shoulder: (−0.75, 0, 1) turned by −yaw.
    const glm::vec3 target = owner.position + glm::vec3(-0.75f * cy - sy, hover, cy - 0.75f * sy);
    float dt = 0.0f;
    if (s.valid == 1 && s.model == look.modele && owner.clock >= s.time) {
        dt = std::min(owner.clock - s.time, 0.1f);
    } else {
        s.model = look.modele;
        s.position = target;
        s.yaw = owner.yaw;
        s.speed = 0.0f;
        s.clock = 0.0f;
    }
    s.time = owner.clock;
    s.valid = 1;
    const glm::vec2 to{target.x - s.position.x, target.z - s.position.z};
    const float d = std::hypot(to.x, to.y);
    if (d > 24.0f) {
        s.position = target;
    } else if (dt > 0.0f) {
        const float wanted = std::clamp((d - 0.25f) * 2.4f, 0.0f, 11.0f);
        s.speed += (wanted - s.speed) * (1.0f - std::exp(-8.0f * dt));
        // Facing is taken before the move: the player while idle or arrived, else the target.
        glm::vec2 face = to;
        if (s.speed <= 0.25f || d <= 0.05f)
            face = {owner.position.x - s.position.x, owner.position.z - s.position.z};
        if (d > 0.001f) {
            const float step = std::min(dt * s.speed, d);
            s.position.x += to.x / d * step;
            s.position.z += to.y / d * step;
        }
        const float k = look.vol ? -4.0f : -12.0f;
        s.position.y += (target.y - s.position.y) * (1.0f - std::exp(k * dt));
        if (std::hypot(face.x, face.y) > 0.05f) {
            const float want = std::atan2(-face.x, -face.y);
            s.yaw += pet_wrap_angle(want - s.yaw) * (1.0f - std::exp(-10.0f * dt));
        }
    }
    const std::string& name = s.speed < 0.3f ? look.repos : s.speed < 3.5f ? look.marche : look.course;
    const float rate = s.speed < 0.3f ? 1.0f : std::clamp(s.speed / 1.6f, 0.7f, 2.2f);
    s.clock += dt * rate;
    const Clip* clip = pet_clip_or_first(*model, name);
    const Pose pose = clip ? sample_clip(*model, *clip, s.clock) : rest_pose(*model);
    glm::mat4 root = glm::translate(glm::mat4(1.0f), s.position);
    root = glm::rotate(root, s.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    root = glm::scale(root, glm::vec3(look.echelle));
    emit_model_instances(*model, pose_world_matrices(*model, pose, root), glm::vec4(1.0f), out);
    if (look.lueur && look.lueur->nombre > 0) {
        const glm::vec3 c = glow_colour(look.lueur->couleur);
        const glm::vec3 base = s.position + glm::vec3(0.0f, 0.6f * look.echelle * model->height, 0.0f);
        const uint32_t n = look.lueur->nombre;
        for (uint32_t i = 0; i < n; ++i) {
            const float a = float(i) * base::kTwoPi / float(n) + 1.7f * owner.clock;
            const glm::vec3 at =
                base + glm::vec3(0.45f * std::cos(a), 0.15f * std::sin(float(i) + 3.0f * owner.clock),
                                 0.45f * std::sin(a));
            const float b = 1.5f + 1.5f * sparkle_hash(i, owner.clock);
            if (sparkle)
                sparkle(at, 0.07f, 2.0f * owner.clock, glm::vec4(c * b, 1.0f), view, out);
            else
                push_sparkle(at, 0.07f, 2.0f * owner.clock, glm::vec4(c * b, 1.0f), out);
        }
    }
    return out.size() - before;
}

}  // namespace mf::models
