#pragma once
// The character views of the default run: the valley seen with no actors, then the view toggle
// cycled through its three cameras with the player drawn as the game draws it.
#include <cstdint>

#include "base/error.h"
#include "base/json.h"
#include "probe/context.h"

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

}  // namespace mf::probe
