#pragma once
// Walking on moving decks: the deck under the player and moves against a deck's own box list (the
// decks themselves are moved by their owners, who carry the player aboard).
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"

namespace mf::game {

struct AvatarState;
struct DeckBox;
struct MovingDeck;
struct DeckAboard;
enum class DeckKind : uint8_t;

// Moves the body (half width 0.278, from 0.002 above the feet to height − 0.002) along one axis
// against the boxes; true when the step was blocked (the move then backs off by 0.004).
bool move_body_axis_in_boxes(const std::vector<DeckBox>& boxes, float height, glm::vec3& position, int axis,
                             float delta);
// The body that walks in a craft: its feet in the craft's frame and its height.
struct CraftBody {
    glm::vec3 feet{0.0f};
    float height = 1.78f;
};
// Whether a world box (min and max corners) overlaps the craft layout's solid cells, the craft
// standing at `pose`; the box is turned into the craft's frame and bounded there.
bool craft_layout_overlaps(const std::vector<DeckBox>& layout, const DeckBox& box, const MovingDeck& pose);
// Moves the body along one axis inside the craft layout; true when blocked (the rules of
// `move_body_axis_in_boxes`).
bool craft_move_axis(const std::vector<DeckBox>& layout, int axis, float delta, CraftBody& body);
// The frame's velocity the player takes on or gives back at a point: the horizontal part of a
// ship's velocity with its turn at the point, a rocket's whole velocity, a craft's velocity with
// its turn at the point.
glm::vec3 deck_point_velocity(const MovingDeck& deck, glm::vec3 point);
// Whether the body overlaps a box.
bool body_hits_boxes(const std::vector<DeckBox>& boxes, float half_width, float height, glm::vec3 position);
// Whether the box (min, max) overlaps any box of the list, faces touching not counted.
bool touches_any_box(const std::vector<DeckBox>& boxes, glm::vec3 min, glm::vec3 max);
// Whether the body (feet at `position`, `height` tall) holds on to a ladder of a ship's hull near
// it: the body axis ±0.278 from 0.5 above the feet, in each hull's frame.
bool on_deck_ladder(const AvatarState& avatar, glm::vec3 position, float height);
// The deck under the position, none while flying: a ship's deck where its plan lies under the
// point within its reach, else a deck whose boxes' outline does.
std::optional<uint32_t> ship_deck_at(const Player& player, const AvatarState& avatar, glm::vec3 position);
// A point of the world in the deck's frame, and back.
glm::vec3 deck_local(const MovingDeck& deck, glm::vec3 world_point);
glm::vec3 deck_world(const MovingDeck& deck, glm::vec3 local_point);
// The owner's word on the player's footing: the deck aboard becomes the one it names, or none.
void take_deck_notice(AvatarState& avatar, const DeckAboard& notice);
// Makes room for the ships' decks at the head of the list: the decks with a deck plan first, in
// their order, cut or grown to `ships` (a new one without a plan, for the ships to fill), then the
// other frames. The deck aboard stays with its frame; aboard a ship's deck past the new count, the
// player is aboard none.
void arrange_ship_decks(AvatarState& avatar, size_t ships);
// Takes a frame owner's decks out of the list: the last `count` decks of `kind` (all of them by
// default), the other frames keeping their order and the player aboard theirs. Gives the place
// among the taken decks of the one the player was aboard; the player is then aboard none.
std::optional<uint32_t> take_decks(AvatarState& avatar, DeckKind kind, size_t count = SIZE_MAX);
// Adds an owner's decks at the end of the list; the player is aboard the `aboard`-th of them when
// it is one of them.
void add_decks(AvatarState& avatar, std::vector<MovingDeck> decks, std::optional<uint32_t> aboard);
// Every deck without a deck plan (the scripted frames) moves by its velocity, carrying the player
// aboard; ships move their own.
void advance_decks(Player& player, AvatarState& avatar);
struct ShipDecks;
struct RocketDecks;
// The rockets' word on their decks this tick: the last tick's go, the new ones follow the list,
// and the player aboard a rocket's deck stays aboard that rocket's.
void take_rocket_decks(AvatarState& avatar, const RocketDecks& notice);
// The ships' word on their decks this tick: room is made for them at the head of the list
// (`arrange_ship_decks`), they take their places there, and the other frames move on.
void take_ship_decks(Player& player, AvatarState& avatar, const ShipDecks& notice);
// The place among the decks of `kind`, in list order, of the deck the player is aboard; none when
// aboard none or a deck of another kind (what `take_decks` of all that kind's decks would give).
std::optional<uint32_t> deck_place_aboard(const AvatarState& avatar, DeckKind kind);

}  // namespace mf::game
