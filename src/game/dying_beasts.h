#pragma once
// The bodies of killed beasts: they sink in deep water while they topple and are gone 2.8 s after
// the death, except the victim of a paired finish still under way.
#include <optional>
#include <vector>

namespace mf::world {
class World;
}

namespace mf::game {

struct HostileCreature;
struct Finish;

// Moves a dying beast's body: in deep water it sinks, speeding up to no more than 16 a second.
void sink_dying_beast(HostileCreature& beast, const world::World& world);
// Every dying beast sinks and ages by a tick; those 2.8 s dead are removed, the survivors keep their
// order.
void age_dying_beasts(std::vector<HostileCreature>& beasts, const world::World& world,
                      const std::optional<Finish>& paired_finish);

}  // namespace mf::game
