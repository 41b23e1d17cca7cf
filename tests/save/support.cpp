#include "support.h"

#include "base/num.h"
#include "game/records/items/slot.h"

namespace mf::save::test {

GameSave sample_player() {
    GameSave g;
    g.position = {12.5f, 70.0f, -3.25f};
    g.yaw = 1.5f;
    g.pitch = -0.25f;
    g.health = 0.75f;
    PlayerFall fall;
    fall.cause = Cause{game::FallCause::Beast, 9};  // wolf
    fall.style = FallStyle::Heavy;
    fall.time = 0.5f;
    fall.side = -1.0f;
    fall.forward = true;
    fall.heading = 3.0f;
    fall.start_heading = 2.5f;
    fall.room = 1.25f;
    fall.elapsed = 4.0f;
    fall.shot =
        game::FallShot{{0.0f, 1.6f, 0.0f}, {1.0f, 2.0f, 1.0f}, {2.0f, 3.0f, 2.0f}, {0.0f, 0.5f, 0.0f}};
    fall.ground = {0.0f, 0.1f, -0.2f, 0.3f, 0.0f};
    g.fallen = fall;
    InitialJoint joint;
    joint.shape = 3;
    joint.material = 7;
    joint.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 1.5f, 0, 1};
    g.fall_pose = {joint};
    g.stamina = 0.5f;
    g.mode = game::GameMode::Dreamer;
    g.counts = {1, 8, 2, 0, 3, 1};
    g.wood = 4;
    g.pack = {{slot(game::item::Grass), 12}};
    g.bars = {std::vector{slot(game::item::Sword), slot(game::kEmptyHand)},
              std::vector{slot(game::item::Stone)}};
    game::Storage storage;
    storage.pockets[0].bar[0] = {game::item::Sword, 1};
    storage.pockets[0].cursor = {game::item::Planks, 8};
    storage.pockets[0].origin = 3;
    storage.reserve = {{game::item::Grass, 12}};
    g.inventory = storage;
    g.kills = 42;
    Finish finish;
    finish.creature_id = 77;
    finish.kind = game::CreatureKind::Thornhound;
    finish.sequence = game::Sequence::Leap;
    finish.weapon = slot(game::item::Sword);
    finish.center = {1.0f, 2.0f, 3.0f};
    finish.creature_health = 30;
    finish.burst = true;
    finish.aim = 0.1f;
    finish.beast = Species{9};
    g.paired_finish = finish;
    g.finish_counts = {2, 5};
    g.selected = 3;
    g.third_person = true;
    g.front_camera = true;
    g.flying = true;
    g.defeated = {3, 5};
    g.gathered_wilds = {11};
    LooseBlock loose;
    loose.position = {1.0f, 64.0f, 2.0f};
    loose.block = world::Block::Stone;
    loose.amount = 2;
    loose.velocity = -1.5f;
    loose.item = slot(game::item::Stone);
    g.loose_blocks = {loose};
    Furnace furnace;
    furnace.cell = {4, 65, -7};
    furnace.input = game::Stack{game::item::Sand, 3};
    furnace.burning = slot(game::item::Log);
    g.furnaces = {furnace};
    g.boats = {Boat{{5.0f, 0.5f, 6.0f}, 0.25f, 1.0f, 0.0f, 0.0f, 0.8f, 0.0f}};
    g.riding = 0;
    g.rockets = {
        Vessel{{0.0f, 80.0f, 0.0f}, 0.0f, {0.1f, 0.0f}, {0.0f, 2.0f, 0.0f}, 0.5f, 1.0f, true, false}};
    g.workbenches = {Workbench{{1, 2, 3}, base::kPi}};
    Ship ship;
    ship.kind = ShipKind::Galleon;
    ship.position = {100.0f, 0.0f, 200.0f};
    ship.sections = {1.0f, 0.9f, 0.8f};
    ship.state = 2.5f;  // Burning
    ship.orders = Orders{3, -0.5f, false};
    g.ships = {ship};
    g.ship_berth = Berth{0, {0.5f, 2.0f, -1.0f}, true};
    g.fleet = {{-1, 2}, {0, 0}};
    Body body;
    body.id = 9;
    body.model = "wolf";
    body.bones = {std::nullopt, Transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    body.position = {3.0f, 64.0f, 3.0f};
    body.age = 12.0f;
    body.bleeds = true;
    body.flop = {{1, {0.0f, 0.1f, 0.0f}}};
    g.remains.bodies = {body};
    Craft craft;
    craft.kind = 2;
    craft.id = "shuttle";
    craft.sections = {1.0f, 1.0f, 1.0f};
    craft.state = Landed{};
    g.crafts = {craft};
    Vehicle vehicle;
    vehicle.id = "jeep";
    vehicle.parts.list = {Part{PartKind::Tyre, 0, {1.0f, 0.0f, 1.5f}, 0.4f, 1.0f}};
    vehicle.life = Running{};
    g.vehicles = {vehicle};
    g.craft_berth = CraftBerth{0, {0.0f, 1.0f, 0.0f}, false};
    g.craft_cells = {{1, 2, 0}};
    g.gadgets.pads = {{10, 64, 10}};
    g.gadgets.portals = {PortalEnd{{0, 64, 0}, {1, 0, 0}, 1}};
    g.mined_rocks = {{1, 2, 3, 4}};
    return g;
}

}  // namespace mf::save::test
