#pragma once
// The items' placed objects in and out of the saved player record: furnaces and workbenches.
namespace mf::game {

struct ItemsState;
namespace saved {
struct GameSave;
}

// Copies the furnaces and workbenches into the record.
void save_item_objects(const ItemsState& items, saved::GameSave& out);
// Takes them back from a record: a furnace or workbench with a number that is not finite is dropped.
void restore_item_objects(ItemsState& items, const saved::GameSave& save);

}  // namespace mf::game
