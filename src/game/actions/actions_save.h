#pragma once
// The hands' part of the saved player record: the kills and finishes counted, the worked rocks, and
// the loose blocks, with the pieces of trees still falling and the thrown items carried over as
// loose blocks.
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/records/items/slot.h"
#include "game/records/saved/player_record.h"

namespace mf::game {

struct HandsState;
struct RestoreContext;
struct ThrownItem;
enum class RestoreStage : uint8_t;

// Writes the hands' part of the record: the counts, the worked rocks and the loose blocks.
void save_hands(const HandsState& hands, saved::GameSave& out);
void save_loose_blocks(const HandsState& hands, saved::GameSave& out);

// A thrown item as the snapshot keeps it: the item, its amount and the point it is dropped at
// (a point-first item's grip, 1.1 back along its axis from the point; anything else its place).
struct ThrownDrop {
    Slot item = 0;
    uint16_t amount = 0;
    glm::vec3 at{0.0f};
};
std::vector<ThrownDrop> snapshot_thrown_items(std::span<const ThrownItem> thrown);
// Takes the hands' part back. Objects: the saved loose blocks that `keep_loose_block` accepts,
// with no use under way. State: the kills and finishes counted, with no finish pending.
void restore_hands(HandsState& hands, RestoreStage stage, RestoreContext& context,
                   const saved::GameSave& save);

// Whether a saved loose block is taken back: an amount, finite numbers, and a real item or a
// block that gives one.
bool keep_loose_block(const saved::LooseBlock& block);

}  // namespace mf::game
