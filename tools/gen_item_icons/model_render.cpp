#include "model_render.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "base/json.h"
#include "embedded/model_icon_manifest.h"
#include "models/animated.h"
#include "models/embedded_data.h"
#include "models/props/named_props.h"
#include "models/shapes.h"

namespace mf::icons {
namespace {

// The animated models' shapes, archive 2, whose first shape is the global shape 105.
constexpr uint32_t kAnimatedBase = 105;

const std::vector<models::OrganicShape>& animated_shapes() {
    static const std::vector<models::OrganicShape> shapes = [] {
        const std::vector<std::byte> bytes = models::embedded_shape_archive(2);
        return models::read_shape_archive(bytes);
    }();
    return shapes;
}

// The energy weapons' and gadgets' shapes, archive 11, one a catalogue row.
const std::vector<models::OrganicShape>& energy_shapes() {
    static const std::vector<models::OrganicShape> shapes = [] {
        const std::vector<std::byte> bytes = models::embedded_shape_archive(11);
        return models::read_shape_archive(bytes);
    }();
    return shapes;
}

float display_value(float linear) {
    return std::pow(std::clamp(linear, 0.0f, 1.0f), 1.0f / 2.2f);
}

struct Tri {
    glm::vec3 p[3];
    glm::vec3 colour;
};

// The view: turned 35 degrees about the vertical, tipped 24 degrees toward the viewer; the light
// from the upper left front.
const glm::mat4 kView = glm::rotate(glm::mat4(1.0f), 0.42f, glm::vec3(1, 0, 0)) *
                        glm::rotate(glm::mat4(1.0f), 0.61f, glm::vec3(0, 1, 0));
const glm::vec3 kLight = glm::normalize(glm::vec3(-0.45f, 0.8f, 0.4f));

// A triangle in view space with its display colour `shade` (0..1) lit by its facing; false for
// one without area.
bool lit_triangle(const glm::vec3 (&p)[3], glm::vec3 shade, Tri& t) {
    for (int k = 0; k < 3; ++k)
        t.p[k] = p[k];
    glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
    const float l = glm::length(n);
    if (!(l > 0.0f)) return false;
    n /= l;
    // Seen from +z: a face turned away is drawn lit as its back.
    const float lambert = std::abs(glm::dot(n, kLight));
    t.colour = shade * (0.42f + 0.62f * lambert) * 255.0f;
    return true;
}

// The view-space bounds of every triangle given, those without area too.
struct Bounds {
    glm::vec3 lo{1e30f}, hi{-1e30f};
    void widen(const glm::vec3 (&p)[3]) {
        for (const glm::vec3& q : p) {
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    }
};

// The triangles fitted by their bounds to the cell with a margin, the larger side first,
// centred; rendered at twice the size and averaged down.
std::optional<ModelPicture> rasterise(const std::vector<Tri>& tris, const Bounds& bounds, uint32_t size) {
    if (tris.empty()) return std::nullopt;
    const glm::vec3 lo = bounds.lo, hi = bounds.hi;
    const uint32_t big = 2 * size;
    const float margin = 0.08f * float(big);
    const float span = std::max(std::max(hi.x - lo.x, hi.y - lo.y), 1e-6f);
    const float k = (float(big) - 2.0f * margin) / span;
    const glm::vec2 centre(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y));
    std::vector<float> depth(size_t(big) * big, -1e30f);
    std::vector<glm::vec3> colour(size_t(big) * big, glm::vec3(0.0f));
    for (const Tri& t : tris) {
        glm::vec3 q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = {(t.p[i].x - centre.x) * k + 0.5f * float(big),
                    (centre.y - t.p[i].y) * k + 0.5f * float(big), t.p[i].z};
        const float area = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x);
        if (std::abs(area) < 1e-9f) continue;
        const int x0 = std::max(0, int(std::floor(std::min({q[0].x, q[1].x, q[2].x}))));
        const int x1 = std::min(int(big) - 1, int(std::ceil(std::max({q[0].x, q[1].x, q[2].x}))));
        const int y0 = std::max(0, int(std::floor(std::min({q[0].y, q[1].y, q[2].y}))));
        const int y1 = std::min(int(big) - 1, int(std::ceil(std::max({q[0].y, q[1].y, q[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float w0 = ((q[1].x - px) * (q[2].y - py) - (q[1].y - py) * (q[2].x - px)) / area;
                const float w1 = ((q[2].x - px) * (q[0].y - py) - (q[2].y - py) * (q[0].x - px)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float z = w0 * q[0].z + w1 * q[1].z + w2 * q[2].z;
                const size_t at = size_t(y) * big + size_t(x);
                if (z <= depth[at]) continue;
                depth[at] = z;
                colour[at] = t.colour;
            }
    }
    ModelPicture out;
    out.size = size;
    out.rgba.assign(size_t(size) * size * 4, 0);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            glm::vec3 sum(0.0f);
            int hits = 0;
            for (uint32_t s = 0; s < 4; ++s) {
                const size_t at = size_t(2 * y + (s >> 1)) * big + 2 * x + (s & 1);
                if (depth[at] <= -1e29f) continue;
                sum += colour[at];
                ++hits;
            }
            if (hits == 0) continue;
            uint8_t* p = &out.rgba[(size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(sum[c] / float(hits), 0.0f, 255.0f));
            p[3] = uint8_t(hits * 255 / 4);
        }
    return out;
}

}  // namespace

std::string icon_model_id(std::string_view icon_name) {
    if (icon_name.starts_with("vehicle:")) return "veh-" + std::string(icon_name.substr(8));
    if (icon_name.starts_with("craft:")) return "craft-" + std::string(icon_name.substr(6));
    return {};
}

std::string_view embedded_model_icon_manifest() {
    const auto bytes = embedded::model_icon_manifest();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string> model_icon_names(std::string_view manifest) {
    std::vector<std::string> names;
    auto doc = base::json::parse(manifest);
    if (!doc || !doc->as_object()) return names;
    const base::json::Value* icons = doc->find("icons");
    if (!icons || !icons->as_array()) return names;
    for (const base::json::Value& v : *icons->as_array())
        names.push_back(v.as_string() ? *v.as_string() : std::string());
    return names;
}

std::optional<ModelPicture> render_model_icon(std::string_view model_id, uint32_t size) {
    const models::Model* model = models::find_archive_model(model_id);
    if (!model || model->legion) return std::nullopt;
    std::vector<models::PosedPart> parts;
    models::draw_model_at_rest(*model, glm::mat4(1.0f), parts);
    const auto& shapes = animated_shapes();
    std::vector<Tri> tris;
    Bounds bounds;
    for (const models::PosedPart& part : parts) {
        if (part.shape < kAnimatedBase || part.shape - kAnimatedBase >= shapes.size()) continue;
        const models::OrganicShape& s = shapes[part.shape - kAnimatedBase];
        const glm::mat4 m = kView * part.model;
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            glm::vec3 p[3];
            glm::vec3 shade(0.0f);
            for (int k = 0; k < 3; ++k) {
                const models::ShapeVertex& v = s.vertices.at(s.indices[i + size_t(k)]);
                p[k] = glm::vec3(m * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f));
                // A shade below zero is a page code, not a colour: a plain light grey.
                shade += v.shade[0] < 0.0f ? glm::vec3(0.6f)
                                           : glm::vec3(display_value(v.shade[0]), display_value(v.shade[1]),
                                                       display_value(v.shade[2]));
            }
            bounds.widen(p);
            Tri t;
            if (lit_triangle(p, shade / 3.0f, t)) tris.push_back(t);
        }
    }
    return rasterise(tris, bounds, size);
}

std::optional<ModelPicture> render_energy_icon(uint32_t row, uint32_t size) {
    const auto& shapes = energy_shapes();
    if (row >= shapes.size()) return std::nullopt;
    const models::OrganicShape& s = shapes[row];
    std::vector<Tri> tris;
    Bounds bounds;
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
        glm::vec3 p[3];
        glm::vec3 shade(0.0f);
        for (int k = 0; k < 3; ++k) {
            const models::ShapeVertex& v = s.vertices.at(s.indices[i + size_t(k)]);
            p[k] = glm::vec3(kView * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f));
            shade += glm::vec3(display_value(v.shade[0]), display_value(v.shade[1]), display_value(v.shade[2]));
        }
        bounds.widen(p);
        Tri t;
        if (lit_triangle(p, shade / 3.0f, t)) tris.push_back(t);
    }
    return rasterise(tris, bounds, size);
}

std::optional<ModelPicture> render_box_icon(std::span<const IconBox> boxes, uint32_t size) {
    // The six faces of a box by its corner bits (x 1, y 2, z 4), each as two triangles.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    std::vector<Tri> tris;
    Bounds bounds;
    for (const IconBox& b : boxes) {
        const glm::vec3 d = b.max - b.min;
        if (!(d.x > 0.0f && d.y > 0.0f && d.z > 0.0f)) continue;
        const glm::vec3 shade(display_value(b.colour.r), display_value(b.colour.g),
                              display_value(b.colour.b));
        glm::vec3 corner[8];
        for (int c = 0; c < 8; ++c)
            corner[c] = glm::vec3(kView * glm::vec4(c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y,
                                                    c & 4 ? b.max.z : b.min.z, 1.0f));
        for (const auto& f : kFaces) {
            Tri t;
            const glm::vec3 a[3] = {corner[f[0]], corner[f[1]], corner[f[2]]};
            bounds.widen(a);
            if (lit_triangle(a, shade, t)) tris.push_back(t);
            const glm::vec3 e[3] = {corner[f[0]], corner[f[2]], corner[f[3]]};
            if (lit_triangle(e, shade, t)) tris.push_back(t);
        }
    }
    return rasterise(tris, bounds, size);
}

}  // namespace mf::icons
