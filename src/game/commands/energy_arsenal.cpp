#include "game/commands/energy_arsenal.h"

#include <array>
#include <string>
#include <string_view>

#include "game/core/events.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"

namespace mf::game {

void give_energy_arsenal(Pockets& pack, Events& events, uint8_t choice) {
    using namespace std::string_view_literals;
    static constexpr std::array kNames = {"beam"sv,     "pulse"sv,   "plasma"sv,        "rail"sv,
                                          "arc"sv,      "charge"sv,  "disintegrator"sv, "cryo"sv,
                                          "graviton"sv, "scatter"sv, "gadgets"sv};
    const Slot first = choice < 10 ? Slot(kFirstEnergy + 10 * choice) : kFirstGadget;
    const Slot last = choice < 10 ? Slot(first + 9) : kLastGadget;
    uint64_t given = 0;
    for (Slot item = first; item <= last; ++item) {
        Pockets trial = pack;
        if (add_to_pack(trial, item, 1, 0, kPackSlots) != 0) continue;
        pack = std::move(trial);
        ++given;
    }
    const std::string_view name = choice < kNames.size() ? kNames[choice] : "arsenal"sv;
    push_chat_line(events, fill_key("chat.energy.arsenal_given",
                                    {{"n", std::to_string(given)}, {"family", std::string(name)}}));
}

}  // namespace mf::game
