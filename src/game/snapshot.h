#pragma once
// The player carried out of a game and into the next: `snapshot_player` fills the saved player
// record from the live game, each system writing its own part of it from its folder (the items'
// part, game/items/items_save.h, writes the pack twice: as per-item totals with both hotbars, and
// whole), `restore_game` applies such a record to a freshly created game, each system taking its
// part back beside where it writes it, and then seats the player among what came back.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records/saved/player_record.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Game;

// A deep copy of the player out of the game; the game is not changed.
saved::GameSave snapshot_player(const Game& game);
// The counted cells (x, z, count) worth saving: every cell whose count is not 0, and a cell
// counted 0 only when no record of `records` (whose first two fields are x and z) has its x and
// z. The cells keep their order.
std::vector<std::array<int32_t, 3>> snapshot_count_filter(std::span<const std::array<int32_t, 3>> cells,
                                                          std::span<const std::array<int32_t, 2>> records);
// Applies a record made by `snapshot_player` to a new game: the pack (rebuilt from the totals
// when the record has no whole storage), settled, the selected slot clamped to 8, the mode, the
// player's body and view and the world objects the record carries. Broken saved values (not finite,
// out of range, a place the body does not fit) are dropped or replaced; restoring never fails.
void restore_game(Game& game, const saved::GameSave& save, const world::World& world);
// The log line of a restore from its stages' cumulative times (label, milliseconds since the
// start, in order): none when the whole restore took 10 ms or less.
std::optional<std::string> restore_log_line(std::span<const std::pair<std::string_view, double>> stages);
}  // namespace mf::game
