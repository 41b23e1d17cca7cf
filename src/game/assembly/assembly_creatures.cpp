// The creatures' glue: the ray against a beast's body as it is drawn, which joins the creatures'
// posed parts with the hands' shape picks for the aim.
#include <vector>

#include "game/actions/shape_pick.h"
#include "game/assembly.h"
#include "game/creatures/beasts/beast_parts.h"
#include "models/posed_part.h"

namespace mf::game {

// Declared beside the other shape picks of the aim.
ShapePick pick_beast_body(const Player& player, float clock, const HostileCreature& beast, glm::vec3 origin,
                          glm::vec3 dir, float limit) {
    std::vector<models::PosedPart> parts;
    posed_beast_parts(player, clock, beast, parts);
    return pick_creature_shape(parts, origin, dir, limit);
}

}  // namespace mf::game
