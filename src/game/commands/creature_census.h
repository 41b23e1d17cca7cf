#pragma once
// The creature chat commands: the census of the creatures around the player and the summoning of
// one creature in front of them. Both answer only through the game's chat lines; the creatures
// themselves are the caller's, which hands over what the census counts and places what is
// summoned.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::world {
class World;
}

namespace mf::game {

struct Events;
struct Player;

// One creature as the census sees it.
struct CensusBody {
    glm::vec3 position{0.0f};
    bool alive = false;
    uint16_t kind = 0;  // its species (the walkers only)
};
// What the census reads of a species: its name, and its family and temper for the tallies.
struct CensusKind {
    std::string name;
    uint8_t family = 0;  // 5 bird, 6 fish
    uint8_t temper = 0;  // 0 hostile
};
using CensusKindOf = CensusKind (*)(uint16_t kind);
// The creatures the census counts: the walkers, the older hunting beasts, and whether the
// creature simulation runs.
struct CreatureCensus {
    std::vector<CensusBody> creatures;
    std::vector<CensusBody> beasts;
    bool bestiary = true;
};

// The census of the living creatures within 80 of `me`: a summary line with the clock
// (`clock_minutes` into the day), then the species nearest first, four to a line; a note when the
// creature simulation is off.
void mobs_chat_command(const CreatureCensus& census, CensusKindOf kind_of, glm::vec3 me,
                       uint16_t clock_minutes, Events& events);

// Whether `kind` names a species of the built-in table or the roster.
bool summonable_kind(uint16_t kind);
// The finder of a free standing cell for a body of this half width and height near column x, z.
using FreeCellNear = std::optional<glm::vec3> (*)(const world::World& world, float half_width, float height,
                                                  int32_t x, int32_t z);
// Where a creature of this family and body is summoned, 5 ahead of the player's view: a bird on an
// open top, a fish in the sea, the rest in a free cell; none when there is no room.
std::optional<glm::vec3> summon_spot(const Player& player, const world::World& world, uint8_t family,
                                     float half_width, float height, FreeCellNear free_cell);
// The heading of a creature at `at` that faces the player standing at `me`.
float summon_heading(glm::vec3 me, glm::vec3 at);
// "No room" for the creature named `name`.
void summon_no_room(std::string_view name, Events& events);
// Says what the summoned creature of `kind` named `name` is.
void summon_done(uint16_t kind, std::string_view name, Events& events);
// A roster label in the player's language ("creatures.legion.<field>.<value key>"), else the value.
std::string legion_label(std::string_view field, std::string_view value);

}  // namespace mf::game
