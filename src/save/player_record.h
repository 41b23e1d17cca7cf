#pragma once
// The records the world save holds for the player and the objects of a world. Their types and
// saved forms live with the game (which fills and restores them); the save names them here.
#include "game/records/saved/player_record.h"

namespace mf::save {

using game::Cause;
using game::FallStyle;
using game::Finish;
using game::PlayerFall;
using game::Species;
using InitialJoint = game::FallJoint;

using game::saved::Berth;
using game::saved::CraftBerth;
using game::saved::default_bars;
using game::saved::game_save_from_text;
using game::saved::game_save_from_value;
using game::saved::game_save_to_text;
using game::saved::game_save_to_value;
using game::saved::GameSave;

using game::saved::Boat;
using game::saved::Body;
using game::saved::Cell;
using game::saved::Furnace;
using game::saved::GadgetSave;
using game::saved::LooseBlock;
using game::saved::PortalEnd;
using game::saved::Remains;
using game::saved::Transform;
using game::saved::Vessel;
using game::saved::Workbench;

using game::saved::Afloat;
using game::saved::Craft;
using game::saved::CraftState;
using game::saved::Flying;
using game::saved::Landed;
using game::saved::Life;
using game::saved::Orders;
using game::saved::Part;
using game::saved::PartKind;
using game::saved::Parts;
using game::saved::Running;
using game::saved::Ship;
using game::saved::ShipKind;
using game::saved::ShipState;
using game::saved::Vehicle;
using game::saved::Wreck;

}  // namespace mf::save
