#include "game/spacecraft/play/spacecraft_decks.h"

#include <glm/geometric.hpp>

#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "game/spacecraft/layout/rocket_layout.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {

std::vector<MovingDeck> rocket_decks(SpacecraftState& s, glm::vec3 player) {
    const RocketLayout& layout = load_rocket_vessel();
    std::vector<MovingDeck> decks;
    for (const saved::Vessel& v : s.rockets) {
        MovingDeck d;
        d.kind = DeckKind::Rocket;
        d.position = v.position;
        d.yaw = v.yaw;
        d.tilt = v.tilt;
        const glm::vec3 off = v.position - player;
        if (glm::dot(off, off) < 200.0f * 200.0f) {
            for (const RocketPart& p : layout.parts)
                if (p.solid && p.lo.y >= 2.0f) d.boxes.push_back({p.lo, p.hi});
            for (const RocketBox& c : layout.climbs)
                d.ladders.push_back({c.lo, c.hi});
        }
        decks.push_back(std::move(d));
    }
    s.rocket_decks = static_cast<uint32_t>(s.rockets.size());
    return decks;
}

std::pair<std::vector<MovingDeck>, std::optional<uint32_t>> craft_decks(SpacecraftState& s,
                                                                        std::optional<uint32_t> was_aboard,
                                                                        glm::vec3 player, bool flying) {
    std::optional<uint32_t> on_craft;
    if (was_aboard && *was_aboard < s.craft_decks.size()) on_craft = s.craft_decks[*was_aboard];
    std::vector<MovingDeck> decks;
    std::optional<uint32_t> aboard;
    s.craft_decks.clear();
    for (uint32_t i = 0; i < s.crafts.size(); ++i) {
        const Craft& c = s.crafts[i];
        const CraftLayout& layout = craft_layout(c);
        if (s.craft_piloted == i || glm::length(c.position - player) > layout.radius + 30.0f) continue;
        MovingDeck deck;
        deck.kind = DeckKind::Craft;
        deck.position = c.position;
        deck.yaw = craft_heading(c.rotation);
        // The crafts' stage carries whoever is aboard; the deck itself stands still.
        const PartState state{c.door_open, c.ramp_deploy};
        for (const LayoutPart& p : layout.parts)
            if (part_in_the_way(p, state)) deck.boxes.push_back({p.min, p.max});
        if (on_craft == i) aboard = static_cast<uint32_t>(decks.size());
        decks.push_back(std::move(deck));
        s.craft_decks.push_back(i);
    }
    if (s.craft_piloted) return {std::move(decks), aboard};
    const CraftInside in = craft_interior_at(s.crafts, flying, player);
    if (on_craft && *on_craft < s.crafts.size())
        s.craft_aboard = *on_craft;
    else if (in.inside)
        s.craft_aboard = static_cast<uint32_t>(in.index);
    else
        s.craft_aboard.reset();
    return {std::move(decks), aboard};
}

}  // namespace mf::game
