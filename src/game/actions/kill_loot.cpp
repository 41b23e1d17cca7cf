#include "game/actions/kill_loot.h"

#include <limits>
#include <string>

#include "game/actions/actions_state.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/core/events.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"

namespace mf::game {

void reward_creature_kill(HandsState& hands, Events& events, Pockets& pack, GameMode mode,
                          const CreatureKill& kill) {
    if (hands.kills < std::numeric_limits<uint32_t>::max()) ++hands.kills;
    std::string suffix;
    if (!kill.fish) {
        if (mode == GameMode::Normal) {
            spawn_drops(hands.loose_blocks, kill.at, kill.loot, kill.id, kill.loot_scale);
            for (const Slot w : kill.weapons)
                if (w != item::Empty)
                    drop_item_in_world(hands.loose_blocks, w, 1, kill.at + glm::vec3(0.0f, 0.15f, 0.0f),
                                       {0.0f, 2.0f, 0.0f});
        }
    } else {
        for (const Stack& st : roll_drops(kill.loot, kill.id, kill.loot_scale)) {
            if (give_all_to_pack(pack, st.item, st.amount))
                suffix +=
                    "  \u00b7  " + fill_key("chat.loot.gain", {{"n", std::to_string(st.amount)},
                                                               {"item", translated_item_name(st.item)}});
            else
                drop_item_in_world(hands.loose_blocks, st.item, st.amount, kill.at, {0.0f, 1.0f, 0.0f});
        }
        if (!suffix.empty()) push_sound(events, "pickup");
    }
    push_chat_line(events, kill.line + suffix);
}

}  // namespace mf::game
