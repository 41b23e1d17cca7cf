#include "ship_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <string_view>

namespace mf::modelgen {
namespace {

// The shape of one hull kind in hull units, as its hull document is made.
struct HullShape {
    const char* id;
    float z0, z1;  // bow (−z) to stern
    float half_beam;
    float waterline, deck, top;
    glm::vec3 helm, wheel;
    std::vector<std::pair<float, float>> masts;  // z and top of each mast
    bool castle;                                 // a raised stern castle
};

const std::array<HullShape, 3>& shapes() {
    static const std::array<HullShape, 3> kShapes = {{
        {"ship-sloop",
         -4.5f,
         4.5f,
         1.5f,
         0.3f,
         1.75f,
         8.0f,
         {0.0f, 1.0f, 3.7f},
         {0.0f, 2.0625f, 3.275f},
         {{0.0f, 8.0f}},
         false},
        {"ship-cog",
         -6.0f,
         6.0f,
         12.19f / 6.0f,
         0.325f,
         2.25f,
         8.0f,
         {-0.625f, 2.25f, 3.075f},
         {-0.625f, 3.3125f, 2.65f},
         {{-0.5f, 8.0f}},
         true},
        {"ship-galleon",
         -11.5f,
         58.54f / 2.6f - 11.5f,
         15.90f / 5.2f,
         0.9028f,
         4.0f,
         21.667f,
         {0.0f, 6.3333f, 8.1319f},
         {0.0f, 7.2917f, 7.6111f},
         {{-6.0f, 17.5f}, {0.5f, 21.667f}, {6.0f, 15.0f}},
         true},
    }};
    return kShapes;
}

float hull_width(const HullShape& h, float z) {
    const float mid = (h.z0 + h.z1) * 0.5f, half = (h.z1 - h.z0) * 0.5f;
    const float u = std::min(std::fabs(z - mid) / half, 1.0f);
    return h.half_beam * std::max(0.18f, std::sqrt(1.0f - std::pow(u, 2.2f)));
}

float keel_height(const HullShape& h, float z) {
    const float mid = (h.z0 + h.z1) * 0.5f, half = (h.z1 - h.z0) * 0.5f;
    const float u = std::min(std::fabs(z - mid) / half, 1.0f);
    return (0.55f * h.waterline + 0.1f) * u * u * u;
}

void box(Mesh& m, glm::vec3 lo, glm::vec3 hi, glm::vec3 shade) {
    const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                            {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    quad(m, c[0], c[3], c[2], c[1], shade, false);  // −z
    quad(m, c[4], c[5], c[6], c[7], shade, false);  // +z
    quad(m, c[0], c[4], c[7], c[3], shade, false);  // −x
    quad(m, c[1], c[2], c[6], c[5], shade, false);  // +x
    quad(m, c[3], c[7], c[6], c[2], shade, false);  // +y
    quad(m, c[0], c[1], c[5], c[4], shade, false);  // −y
}

// The hull: planked sides from the keel up past the deck to the rail, a bottom, the deck, rails,
// the bow's stem and the stern's transom, bands of paint at the waterline and under the rail.
Mesh hull_mesh(const HullShape& h) {
    Mesh m;
    const glm::vec3 planks{0.36f, 0.23f, 0.13f}, dark{0.22f, 0.14f, 0.08f}, deck{0.66f, 0.52f, 0.33f};
    const glm::vec3 band{0.62f, 0.16f, 0.1f}, rail{0.45f, 0.3f, 0.17f}, bottom{0.3f, 0.25f, 0.2f};
    constexpr int kStations = 28;
    const float rail_top = h.deck + 0.25f;
    struct Station {
        float z, w, keel;
    };
    std::vector<Station> st;
    for (int k = 0; k <= kStations; ++k) {
        const float z = h.z0 + (h.z1 - h.z0) * static_cast<float>(k) / kStations;
        st.push_back({z, hull_width(h, z), keel_height(h, z)});
    }
    // Cross-section points of one side at a station: keel, bilge, waterline band, rail.
    const auto side_points = [&](const Station& s, float sign) {
        const float bilge_y = s.keel + 0.45f * (h.waterline + 0.2f);
        return std::array<glm::vec3, 5>{glm::vec3{0.0f, s.keel, s.z},
                                        {sign * 0.78f * s.w, s.keel + 0.05f, s.z},
                                        {sign * 0.97f * s.w, bilge_y, s.z},
                                        {sign * s.w, h.waterline + 0.12f, s.z},
                                        {sign * s.w, rail_top, s.z}};
    };
    for (int k = 0; k < kStations; ++k) {
        for (const float sign : {-1.0f, 1.0f}) {
            const auto a = side_points(st[k], sign), b = side_points(st[k + 1], sign);
            for (int j = 0; j < 4; ++j) {
                const glm::vec3 shade = j < 2 ? bottom : j == 2 ? band : planks;
                quad(m, a[j], b[j], b[j + 1], a[j + 1], shade, true);
            }
            // A dark strake under the rail.
            const glm::vec3 lo0{sign * st[k].w * 1.005f, h.deck - 0.12f, st[k].z};
            const glm::vec3 lo1{sign * st[k + 1].w * 1.005f, h.deck - 0.12f, st[k + 1].z};
            quad(m, lo0, lo1, lo1 + glm::vec3(0.0f, 0.1f, 0.0f), lo0 + glm::vec3(0.0f, 0.1f, 0.0f), dark,
                 true);
            // The rail's cap.
            const glm::vec3 r0{sign * st[k].w, rail_top, st[k].z},
                r1{sign * st[k + 1].w, rail_top, st[k + 1].z};
            const glm::vec3 in{-sign * 0.07f, 0.0f, 0.0f};
            quad(m, r0, r1, r1 + in, r0 + in, rail, true);
        }
        // The deck, inset from the planking.
        const float w0 = std::max(st[k].w - 0.06f, 0.0f), w1 = std::max(st[k + 1].w - 0.06f, 0.0f);
        quad(m, {-w0, h.deck, st[k].z}, {w0, h.deck, st[k].z}, {w1, h.deck, st[k + 1].z},
             {-w1, h.deck, st[k + 1].z}, deck, true);
        // Seams between the deck's planks.
        for (const float f : {-0.5f, 0.0f, 0.5f}) {
            const float x0 = f * w0, x1 = f * w1;
            quad(m, {x0 - 0.01f, h.deck + 0.004f, st[k].z}, {x0 + 0.01f, h.deck + 0.004f, st[k].z},
                 {x1 + 0.01f, h.deck + 0.004f, st[k + 1].z}, {x1 - 0.01f, h.deck + 0.004f, st[k + 1].z}, dark,
                 false);
        }
    }
    // The bow's stem and the stern's transom close the ends.
    for (const int k : {0, kStations}) {
        const Station& s = st[k];
        quad(m, {-s.w, s.keel, s.z}, {s.w, s.keel, s.z}, {s.w, rail_top, s.z}, {-s.w, rail_top, s.z},
             k == 0 ? dark : planks, true);
    }
    // A bowsprit reaching forward and up from the stem.
    const Station& bow = st[0];
    box(m, {-0.06f, h.deck + 0.05f, bow.z - 0.22f * (h.z1 - h.z0)}, {0.06f, h.deck + 0.17f, bow.z + 0.3f},
        rail);
    // The stern cabin, and on the bigger ships a raised castle over it.
    const float len = h.z1 - h.z0;
    const float cabin_h = 0.6f * (h.top - h.deck) / 6.0f;
    box(m, {-0.5f * h.half_beam, h.deck, h.z1 - 0.2f * len},
        {0.5f * h.half_beam, h.deck + cabin_h, h.z1 - 0.02f * len}, planks);
    box(m, {-0.52f * h.half_beam, h.deck + cabin_h, h.z1 - 0.21f * len},
        {0.52f * h.half_beam, h.deck + cabin_h + 0.06f, h.z1 - 0.01f * len}, dark);
    if (h.castle) {
        const float w = hull_width(h, h.z1 - 0.1f * len) * 0.9f;
        box(m, {-w, h.deck + cabin_h + 0.06f, h.z1 - 0.16f * len},
            {w, h.deck + cabin_h + 0.12f, h.z1 - 0.04f * len}, deck);
        for (const float sign : {-1.0f, 1.0f})
            box(m, {sign > 0 ? w - 0.06f : -w, h.deck + cabin_h + 0.12f, h.z1 - 0.16f * len},
                {sign > 0 ? w : -w + 0.06f, h.deck + cabin_h + 0.4f, h.z1 - 0.04f * len}, rail);
    }
    // The helm's post under the wheel, and a hatch amidships.
    const glm::vec3 wheel = h.helm + (h.wheel - h.helm) * glm::vec3(1.25f, 1.1f, 1.25f);
    box(m, {wheel.x - 0.06f, std::min(h.helm.y, h.deck), wheel.z + 0.05f},
        {wheel.x + 0.06f, wheel.y - 0.05f, wheel.z + 0.17f}, dark);
    const float mid = (h.z0 + h.z1) * 0.5f;
    box(m, {-0.3f * h.half_beam, h.deck, mid + 0.12f * len},
        {0.3f * h.half_beam, h.deck + 0.12f, mid + 0.2f * len}, dark);
    return m;
}

// A mast with its yard, in the mast bone's frame (its foot on the deck at the origin).
Mesh mast_mesh(const HullShape& h, float height) {
    Mesh m;
    const glm::vec3 wood{0.5f, 0.36f, 0.22f}, dark{0.3f, 0.2f, 0.12f};
    const float r = 0.05f + 0.004f * height;
    box(m, {-r, 0.0f, -r}, {r, height, r}, wood);
    const float yard = 0.62f * (h.deck + height) - h.deck;
    const float span = 0.7f * h.half_beam;
    box(m, {-span, yard, -0.05f}, {span, yard + 0.1f, 0.05f}, dark);
    const float top_yard = 0.88f * height;
    box(m, {-0.7f * span, top_yard, -0.04f}, {0.7f * span, top_yard + 0.08f, 0.04f}, dark);
    // The crow's nest on tall masts, and the shrouds down to the rails.
    if (height > 10.0f) box(m, {-0.3f, 0.72f * height, -0.3f}, {0.3f, 0.72f * height + 0.12f, 0.3f}, dark);
    return m;
}

// A sail hanging from a yard, in the sail bone's frame (the yard at the origin): a square sail of
// `width` down by `drop`, bellied toward the bow.
Mesh sail_mesh(float width, float drop) {
    Mesh m;
    const glm::vec3 cloth{0.93f, 0.9f, 0.8f};
    constexpr int kRows = 4, kCols = 4;
    const auto at = [&](int c, int r) {
        const float u = static_cast<float>(c) / kCols, v = static_cast<float>(r) / kRows;
        const float belly = std::sin(3.14159265f * u) * std::sin(3.14159265f * v) * 0.12f * width;
        return glm::vec3((u - 0.5f) * width * (1.0f + 0.08f * v), -v * drop, -belly - 0.06f);
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            quad(m, at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1), cloth, true);
    return m;
}

// The fitting families of each hull's part layout: one "kit_" bone each, so that the placed parts
// take the place of the built-in fittings ("sails" has the sail bones instead).
const std::vector<std::string_view>& kit_families(std::string_view id) {
    static const std::vector<std::string_view> kSloop = {"barrels", "bunks", "lanterns", "masts",
                                                         "spars",   "stays", "tables"};
    static const std::vector<std::string_view> kCog = {"barrels", "benches",  "bunks", "charts", "fishcrates",
                                                       "ladders", "lanterns", "masts", "nets",   "rudders",
                                                       "shrouds", "spars",    "stays", "stoves"};
    static const std::vector<std::string_view> kGalleon = {
        "anchors",   "barrels",  "beds",     "charts",       "chests", "crates",
        "crowsnest", "gunports", "hammocks", "lanterns",     "masts",  "rudders",
        "sacks",     "shrouds",  "spars",    "sternwindows", "tables"};
    return id == "ship-sloop" ? kSloop : id == "ship-cog" ? kCog : kGalleon;
}

Mesh moved(Mesh m, glm::vec3 by) {
    for (Vert& v : m.v)
        v.p += by;
    return m;
}

void append(Mesh& to, const Mesh& from) {
    const auto base = static_cast<uint32_t>(to.v.size());
    to.v.insert(to.v.end(), from.v.begin(), from.v.end());
    for (const uint32_t i : from.i)
        to.i.push_back(base + i);
}

Rig hull_rig(const HullShape& h) {
    Rig r;
    r.model.id = h.id;
    r.model.height = h.top;
    const auto bone = [&r](std::string name, int parent, glm::vec3 pivot, std::optional<Mesh> mesh) {
        models::Bone b;
        b.name = std::move(name);
        b.parent = parent;
        b.pivot = {pivot.x, pivot.y, pivot.z};
        uint16_t shaped = 0;
        for (const auto& m : r.meshes)
            shaped += m ? 1 : 0;
        if (mesh) b.shape = shaped;
        r.model.bones.push_back(std::move(b));
        r.meshes.push_back(std::move(mesh));
        return static_cast<int>(r.model.bones.size()) - 1;
    };
    const int hull = bone("hull", -1, {0.0f, 0.0f, 0.0f}, hull_mesh(h));
    // The built-in masts with their yards, all in one fitting.
    Mesh masts;
    for (const auto& [mz, mtop] : h.masts)
        append(masts, moved(mast_mesh(h, mtop - h.deck), {0.0f, h.deck, mz}));
    int mast_bone = -1;
    for (const std::string_view family : kit_families(h.id)) {
        const int b = bone("kit_" + std::string(family), hull, {0.0f, 0.0f, 0.0f},
                           family == "masts" ? std::optional<Mesh>(masts) : std::nullopt);
        if (family == "masts") mast_bone = b;
    }
    int sail = 0;
    for (const auto& [mz, mtop] : h.masts) {
        const float height = mtop - h.deck;
        const float yard = 0.62f * mtop;
        const float span = 0.7f * h.half_beam;
        // The course from the lower yard nearly to the deck, the topsail between the yards.
        bone("sails_" + std::to_string(sail++), mast_bone, {0.0f, yard, mz},
             sail_mesh(2.0f * span * 0.96f, std::max(yard - h.deck - 0.5f, 0.5f)));
        const float top_yard = h.deck + 0.88f * height;
        bone("sails_" + std::to_string(sail++), mast_bone, {0.0f, top_yard, mz},
             sail_mesh(1.4f * span * 0.96f, std::max(top_yard - yard - 0.15f, 0.3f)));
    }
    return r;
}

// The helm's wheel in metres: a rim of twelve pieces, eight spokes and handles, and the hub, in
// the x–y plane facing the bow.
Rig wheel_rig() {
    Rig r;
    r.model.id = "ship-wheel";
    Mesh m;
    const glm::vec3 wood{0.48f, 0.31f, 0.16f}, brass{0.78f, 0.62f, 0.28f};
    constexpr float kRim = 0.42f;
    for (int k = 0; k < 12; ++k) {
        const float a0 = 6.2831853f * k / 12.0f, a1 = 6.2831853f * (k + 1) / 12.0f;
        const glm::vec3 p0{kRim * std::cos(a0), kRim * std::sin(a0), 0.0f},
            p1{kRim * std::cos(a1), kRim * std::sin(a1), 0.0f};
        const glm::vec3 out0 = p0 * 1.12f, out1 = p1 * 1.12f;
        quad(m, p0 + glm::vec3(0, 0, -0.03f), p1 + glm::vec3(0, 0, -0.03f), out1 + glm::vec3(0, 0, -0.03f),
             out0 + glm::vec3(0, 0, -0.03f), wood, true);
        quad(m, p0 + glm::vec3(0, 0, 0.03f), p1 + glm::vec3(0, 0, 0.03f), out1 + glm::vec3(0, 0, 0.03f),
             out0 + glm::vec3(0, 0, 0.03f), wood, true);
        quad(m, out0 + glm::vec3(0, 0, -0.03f), out1 + glm::vec3(0, 0, -0.03f), out1 + glm::vec3(0, 0, 0.03f),
             out0 + glm::vec3(0, 0, 0.03f), wood, true);
    }
    for (int k = 0; k < 8; ++k) {
        const float a = 6.2831853f * k / 8.0f;
        const glm::vec3 d{std::cos(a), std::sin(a), 0.0f}, side{-std::sin(a), std::cos(a), 0.0f};
        const glm::vec3 a0 = d * 0.06f, a1 = d * (kRim * 1.45f);
        quad(m, a0 - side * 0.018f, a1 - side * 0.018f, a1 + side * 0.018f, a0 + side * 0.018f, wood, true);
    }
    box(m, {-0.07f, -0.07f, -0.06f}, {0.07f, 0.07f, 0.06f}, brass);
    r.model.height = kRim * 1.45f;
    models::Bone b;
    b.name = "wheel";
    b.shape = 0;
    r.model.bones.push_back(b);
    r.meshes.push_back(std::move(m));
    return r;
}

}  // namespace

std::vector<Rig> ship_rigs() {
    std::vector<Rig> out;
    for (const HullShape& h : shapes())
        out.push_back(hull_rig(h));
    out.push_back(wheel_rig());
    return out;
}

}  // namespace mf::modelgen
