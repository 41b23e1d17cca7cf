#include "game/creatures/remains/remains_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string_view>

#include "base/num.h"
#include "game/creatures/remains/remains.h"
#include "game/destruction/effect_boxes.h"
#include "models/animated.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

// Soft parts and worn things leave no bones. A forearm is bone, although its name holds "ear".
bool leaves_a_bone(std::string_view name) {
    if (name.ends_with("_forearm")) return true;
    for (std::string_view soft :
         {"ear", "fin", "leaf", "vine", "cape", "item", "string", "sails", "hull", "stem", "hair", "eye"})
        if (name.find(soft) != std::string_view::npos) return false;
    return true;
}

bool is_trunk(std::string_view n) {
    for (std::string_view t :
         {"body", "core", "torso", "chest", "abdomen", "segment_1", "segment_2", "segment_3"})
        if (n == t) return true;
    return false;
}

// Plain boxes placed in one bone's frame.
struct BoxPen {
    glm::mat4 m;
    std::vector<models::PosedPart>& parts;

    void box(const glm::vec3& centre, glm::vec3 size, const glm::vec4& colour) const {
        glm::mat4 model(1.0f);
        for (int i = 0; i < 3; ++i)
            model[i] = std::max(size[i], 0.01f) * m[i];
        model[3] = m * glm::vec4(centre, 1.0f);
        parts.push_back(effect_box_part(model, colour, kPlainSurface));
    }
};

// A size vector with `along` on axis k and `across` on the other two.
glm::vec3 long_box(int k, float along, float across) {
    glm::vec3 s(across);
    s[k] = along;
    return s;
}

void draw_bone(const BoxPen& pen, std::string_view name, const models::ShapeBox& bounds, const glm::vec4& B,
               const glm::vec4& D) {
    const glm::vec3 c(bounds.centre[0], bounds.centre[1], bounds.centre[2]);
    const glm::vec3 S(2.0f * bounds.half[0], 2.0f * bounds.half[1], 2.0f * bounds.half[2]);
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (S[i] > S[k]) k = i;
    const float L = S[k];
    const int o1 = k == 0 ? 1 : 0;
    const int o2 = k == 2 ? 1 : 2;
    const float m = std::min(S[o1], S[o2]);
    if (name == "head" || name.find("skull") != std::string_view::npos) {
        pen.box(c, {0.8f * S.x, 0.78f * S.y, 0.8f * S.z}, B);
        const float e = 0.2f * std::min(0.8f * S.x, 0.78f * S.y);
        for (const float side : {-1.0f, 1.0f})
            pen.box({c.x + side * 0.176f * S.x, c.y + 0.1224f * S.y, c.z - 0.4f * S.z}, {e, e, 0.02f}, D);
        pen.box({c.x, c.y - 0.0492f * S.y, c.z - 0.4f * S.z}, {0.55f * e, 0.6f * e, 0.02f}, D);
        return;
    }
    if (name == "jaw") {
        pen.box(c, {0.75f * S.x, 0.6f * S.y, 0.75f * S.z}, B);
        return;
    }
    if (is_trunk(name)) {
        const float g = std::clamp(0.16f * m, 0.03f, 0.09f);
        const float r = 0.6f * g;
        const int w = S[o2] > S[o1] ? o2 : o1;
        const int d = w == o1 ? o2 : o1;
        glm::vec3 kh(0.0f), wh(0.0f), dh(0.0f);
        kh[k] = 1.0f;
        wh[w] = 1.0f;
        dh[d] = 1.0f;
        pen.box(c, long_box(k, 0.95f * L, g), B);
        int q = int(std::floor(L / 0.11f));
        if (q < 3) q = 2;
        q = std::min(q, 6);
        for (int i = 0; i < q; ++i) {
            const float z = ((float(i) + 0.5f) / float(q) - 0.5f) * 0.7f * L;
            glm::vec3 across(r);
            across[w] = 0.82f * S[w];
            pen.box(c + z * kh - 0.38f * S[d] * dh, across, B);
            glm::vec3 side(r);
            side[d] = 0.6f * S[d];
            for (const float sign : {-1.0f, 1.0f})
                pen.box(c + z * kh + sign * 0.4f * S[w] * wh - 0.08f * S[d] * dh, side, B);
        }
        return;
    }
    const float g = std::clamp(0.42f * m, 0.022f, 0.085f);
    pen.box(c, long_box(k, 0.9f * L, g), B);
    if (L > 3.0f * g) {
        glm::vec3 kh(0.0f);
        kh[k] = 1.0f;
        for (const float sign : {-1.0f, 1.0f})
            pen.box(c + sign * 0.43f * L * kh, glm::vec3(1.55f * g), B);
    }
}

}  // namespace

float remains_draw_distance(float detail_factor) {
    return 80.0f * ((detail_factor - 1.0f) * 0.5f + 1.0f);
}

void draw_remains(const Remains& remains, const glm::vec3& camera, float detail_factor,
                  std::vector<models::PosedPart>& parts, models::TileSlotFn tile_slot) {
    const float reach = remains_draw_distance(detail_factor);
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    for (const Body& body : remains.bodies) {
        const glm::vec3 off = body.position - camera;
        if (glm::dot(off, off) > reach * reach) continue;
        const models::Model* model = body_model(body);
        if (!model) continue;
        const std::vector<BonePose> bones = remains_world_bones(body);
        const float t = body.age / kFleshSpan;
        if (t < 0.9f) {
            uint32_t layer = model->material;
            if (model->legion) {
                const models::TileAnswer a = tile_slot(model->material);
                if (!a.resident) continue;
                layer = a.code;
            }
            const float sa = base::smooth01((t - 0.6f) / 0.3f);
            const float sb = base::smooth01((t - 0.12f) / 0.73f);
            const glm::vec4 colour{body.tint.r * (1.0f - 0.48f * sb), body.tint.g * (1.0f - 0.45f * sb),
                                   body.tint.b * (1.0f - 0.6f * sb), body.tint.a};
            const glm::mat4 sink = glm::translate(glm::mat4(1.0f), {0.0f, -0.05f * sa, 0.0f});
            for (size_t i = 0; i < bones.size() && i < model->bones.size(); ++i) {
                if (!bones[i]) continue;
                const auto id = models::bone_shape_id(*model, i);
                if (!id) continue;
                models::PosedPart p;
                p.model = sink * glm::make_mat4(bones[i]->data());
                p.tint = colour;
                p.packed_material = layer;
                p.shape = *id;
                parts.push_back(p);
            }
            continue;
        }
        const float su = base::smooth01((t - 0.9f) / 1.1f);
        const glm::vec4 B{0.83f - 0.21f * su, 0.79f - 0.19f * su, 0.66f - 0.13f * su, 1.0f};
        const glm::vec4 D{0.07f + 0.55f * su, 0.06f + 0.54f * su, 0.05f + 0.48f * su, 1.0f};
        size_t present = 0;
        for (const BonePose& b : bones)
            present += b.has_value();
        const size_t n = std::max<size_t>(present, 1);
        const float crumbled = std::clamp((body.age - 2873.0f) / 7.0f, 0.0f, 1.0f);
        const size_t gone = size_t(std::floor(crumbled * float(n)));
        size_t seen = 0;
        for (size_t i = 0; i < bones.size() && i < model->bones.size(); ++i) {
            if (!bones[i]) continue;
            if (seen++ < gone) continue;
            const auto id = models::bone_shape_id(*model, i);
            const std::string_view name = model->bones[i].name;
            if (!id || *id >= bounds.size() || !leaves_a_bone(name)) continue;
            draw_bone(BoxPen{glm::make_mat4(bones[i]->data()), parts}, name, bounds[*id], B, D);
        }
    }
}

}  // namespace mf::game
