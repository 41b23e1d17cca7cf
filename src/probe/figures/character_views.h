#pragma once
// The character views of the default run: the valley seen with no actors, then the view toggle
// cycled through its three cameras with the player drawn as the game draws it.
#include <cstdint>
#include <optional>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The valley shot must show more than 16 % geometry.
Result<void> check_valley(double coverage);
// The checks after the first, second and third toggle (step 1..3): the camera view must be
// behind (1) with actors drawn, then facing the player (2), then first person (0) with the item
// in hand among the actors.
Result<void> check_view_toggle(int step, uint8_t camera_view, uint64_t actors, uint64_t held_item_parts);

// Report members "valley", "survival", "survivor_front" and "avatar_parts"; saves "valley",
// "survival", "survivor-front" and "survivor-first". Ticks the probe game three times.
Result<base::json::Value::Object> character_views(ProbeContext& ctx, const ProbeCamera& overview);

// One held item of the hotbar and the figure it must draw.
struct HeldItemRow {
    const char* name;
    uint64_t slot;
    uint32_t surface;
    uint64_t minimum;
};
inline constexpr HeldItemRow kHeldItemRows[] = {{"lantern", 5, 255, 400}, {"cloudberry", 4, 85, 900}};

// The figure report of what the player view draws: the posed parts by their material, the shape
// instances by their kind.
Result<base::json::Value> held_figure_report(const PlayerActors& actors, uint32_t surface, uint64_t minimum);
// After a change of slot away from the lantern the frame must carry no hand-held light.
Result<void> check_source_extinguished(bool handheld_lantern);

// Each held-item row on a fresh game: the slot selected in one tick, the figure report of its
// surface ("tripo".<name>), the shot "equipped-<name>", and for an item other than the lantern a
// frame at time 690 without the hand-held light; with the lantern, the lamp in hand at night
// (`equipped_lantern`).
Result<base::json::Value::Object> held_item_views(ProbeContext& ctx,
                                                  std::optional<base::json::Value>& equipped_lantern);

}  // namespace mf::probe
