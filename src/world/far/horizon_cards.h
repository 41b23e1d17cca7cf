#pragma once
// Far trees on the horizon as cards: one answer per 11-block tree cell (is there a tree, where,
// on what ground, of which kind), kept in a card map across bakes and topped up as the viewer
// moves; each bake picks the cards in range, thins them with distance, sizes them from the far
// tree models and appends four vertices per card to the horizon mesh.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace mf::world {

struct HorizonMesh;

inline constexpr int32_t kCardCell = 11;
inline constexpr uint8_t kCardDetailUnknown = 254;
inline constexpr uint8_t kNoCard = 255;

// The cached answer for one card cell; kind 255 = no card there (kept so it is not asked again).
struct HorizonCard {
    int32_t x = 0;
    int32_t z = 0;
    int32_t ground = 0;
    uint8_t biome = 0;
    uint8_t detail = kCardDetailUnknown;  // 0..3 from the tree standing there; 255 none
    uint8_t kind = kNoCard;
    bool operator==(const HorizonCard&) const = default;
};

// Keyed by cell (cx, cz).
using HorizonCardMap = std::map<std::pair<int32_t, int32_t>, HorizonCard>;

// The radii of one bake in blocks: full density, cards at all, detail classes.
struct CardRadii {
    int32_t full = 0;
    int32_t card = 0;
    int32_t detail = 0;
};
CardRadii horizon_card_radii(float far, float near_radius);

// The cells whose square comes within `radius` of (x, z), cz outer, cx inner.
std::vector<std::array<int32_t, 2>> card_cells_in_range(int32_t x, int32_t z, int32_t radius);

// The card of one cell: the cell's tree anchor on ground a tree may stand on, or none.
HorizonCard horizon_card_at_cell(uint64_t seed, int32_t cx, int32_t cz);

// A far tree drawn as a card: its model (the picture column) and card height in blocks.
struct FarTreeSite {
    int32_t x = 0;
    int32_t z = 0;
    uint8_t kind = 0;
    bool beyond_full = false;
};
struct FarTreeModel {
    uint64_t model = 0;
    float height = 0.0f;
};
FarTreeModel far_tree_model(uint64_t seed, const FarTreeSite& site);

struct VisibleCard {
    int32_t x = 0;
    int32_t z = 0;
    int32_t ground = 0;
    uint8_t biome = 0;
    uint8_t detail = 0;
    uint8_t kind = 0;
    bool beyond_full = false;
};

// The cards of `cells` (all in `cards`) to draw around (x, z), in cell order.
std::vector<VisibleCard> visible_cards(uint64_t seed, int32_t x, int32_t z, const CardRadii& radii,
                                       const std::vector<std::array<int32_t, 2>>& cells,
                                       const HorizonCardMap& cards);

// The card pass of a horizon bake around (x, z): tops up and trims `cards`, appends the cards'
// vertices and indices to `mesh` and answers how many it appended. Runs its per-cell work on the
// far pool; a cancelled bake unwinds with FarBakeCancelled.
uint64_t append_horizon_cards(HorizonMesh& mesh, uint64_t seed, int32_t x, int32_t z, float far,
                              float near_radius, HorizonCardMap& cards);

}  // namespace mf::world
