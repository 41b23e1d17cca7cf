#pragma once
// The hull table: the embedded hull document of the three ship kinds, read once and turned into
// one record per kind in world metres.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "game/records/saved/world_objects.h"

namespace mf::game {

using saved::ShipKind;

// An axis-aligned box of the hull frame: x0, y0, z0, x1, y1, z1 (x starboard, y up from the keel,
// −z toward the bow).
using HullBox = std::array<float, 6>;

// A buoyancy and grounding column of the hull at (x, z), its cross-section `area`, from `bottom`
// (the hull's underside there) up to `top`.
struct HullSample {
    float x = 0.0f;
    float z = 0.0f;
    float area = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

// The deck-bottom height grid: nx × nz square cells of side `cell` from corner (x0, z0), row by
// row with x fastest; −1 marks a cell outside the hull.
struct HullFootprint {
    float cell = 0.0f;
    float x0 = 0.0f;
    float z0 = 0.0f;
    uint32_t nx = 0;
    uint32_t nz = 0;
    std::vector<float> bottom;
};

// One entry of the hull document, at model scale.
struct HullFile {
    std::string id;
    std::vector<HullBox> colliders;
    std::vector<HullBox> ladders;
    std::vector<HullSample> samples;
    HullFootprint footprint;
    float deck = 0.0f;
    float waterline = 0.0f;
    float top = 0.0f;
    glm::vec3 helm{0.0f};
    glm::vec3 wheel{0.0f};
    bool tiller = false;
    std::vector<glm::vec3> fires;
};

// The hull of one ship kind in world metres.
struct HullSpec {
    std::string id;
    std::vector<HullBox> colliders;
    std::vector<HullBox> ladders;
    std::vector<HullSample> samples;
    HullFootprint footprint;
    std::vector<glm::vec3> fires;
    float deck = 0.0f;
    float waterline = 0.0f;
    float top = 0.0f;
    glm::vec3 helm{0.0f};
    glm::vec3 wheel{0.0f};
    bool tiller = false;
    float scale = 0.0f;  // world metres per unit of the document
    glm::vec3 bounds_min{0.0f};
    glm::vec3 bounds_max{0.0f};
    float length = 0.0f;  // along z
    float beam = 0.0f;    // along x
    float mass = 0.0f;    // kg
    float pitch_inertia = 0.0f;
    float roll_inertia = 0.0f;
    float heave_freq = 0.0f;  // natural angular frequencies, rad/s
    float pitch_freq = 0.0f;
    float roll_freq = 0.0f;
};

// World metres per document unit: the galleon is drawn smaller than the others.
float hull_scale(ShipKind kind);
// One document entry in world metres at scale `s`.
HullSpec scale_hull(HullFile entry, float s);
// The entries paired with the kinds Sloop, Cog, Galleon in order (at most three), each scaled by
// its kind's scale; entries past the third are dropped.
std::vector<HullSpec> scale_hull_table(std::vector<HullFile> entries);
// Reads a hull document: a JSON list of entries.
Result<std::vector<HullFile>> read_hull_files(std::string_view text);
// `scale_hull_table`, requiring the ids in kind order ("ship-sloop", "ship-cog", "ship-galleon"):
// a mismatch panics with "ships.json order".
std::vector<HullSpec> checked_hull_table(std::vector<HullFile> entries);
// The hull table of the embedded document, built on first use. A document that does not read,
// or whose entries are not in kind order, is a broken build: the calling thread panics.
const std::vector<HullSpec>& load_ship_hulls();
// The hull of one kind.
const HullSpec& hull_spec(ShipKind kind);

// The hull's width profile the sea is cut away by: half-widths at eight stations from `z_start`
// to `z_end`, `low` about the waterline and `high` above it, up to `deck_top`.
struct HullMask {
    std::array<float, 8> low{};
    std::array<float, 8> high{};
    float waterline = 0.0f;
    float deck_top = 0.0f;
    float z_start = 0.0f;
    float z_end = 0.0f;
};
// The profile of one hull: at each station the widest collider below the deck reaching into the
// band, less 0.12 of planking.
HullMask hull_mask_of(const HullSpec& hull);
// The profiles of the hull table, in kind order, built on first use.
const std::vector<HullMask>& hull_masks();

constexpr auto json_record(base::json::Tag<HullSample>) {
    namespace j = base::json;
    using S = HullSample;
    return j::record<S>("Sample", j::field<&S::x>("x"), j::field<&S::z>("z"), j::field<&S::area>("area"),
                        j::field<&S::bottom>("bottom"), j::field<&S::top>("top"));
}

constexpr auto json_record(base::json::Tag<HullFootprint>) {
    namespace j = base::json;
    using F = HullFootprint;
    return j::record<F>("Footprint", j::field<&F::cell>("cell"), j::field<&F::x0>("x0"),
                        j::field<&F::z0>("z0"), j::field<&F::nx>("nx"), j::field<&F::nz>("nz"),
                        j::field<&F::bottom>("bottom"));
}

constexpr auto json_record(base::json::Tag<HullFile>) {
    namespace j = base::json;
    using H = HullFile;
    return j::record<H>("HullFile", j::field<&H::id>("id"), j::field<&H::colliders>("colliders"),
                        j::field<&H::ladders>("ladders").or_default(), j::field<&H::samples>("samples"),
                        j::field<&H::footprint>("footprint"), j::field<&H::deck>("deck"),
                        j::field<&H::waterline>("waterline"), j::field<&H::top>("top"),
                        j::field<&H::helm>("helm"), j::field<&H::wheel>("wheel"),
                        j::field<&H::tiller>("tiller"), j::field<&H::fires>("fires"));
}

}  // namespace mf::game
