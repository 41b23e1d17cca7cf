// The glue of the hands (src/game/actions) with the other systems: the answers a whole game gives
// the hands' reaches (game/core/reach/), each one call into the system that owns it, and the
// look the tick and the shell share.
#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/actions/aim.h"
#include "game/actions/blows/finish.h"
#include "game/actions/hand_actions.h"
#include "game/actions/shape_pick.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/motion/locomotion.h"
#include "game/avatar/travel/placement.h"
#include "game/core/player_pose.h"
#include "game/core/reach/body_reach.h"
#include "game/core/reach/pack_reach.h"
#include "game/core/reach/ride_reach.h"
#include "game/core/sight/view_ray.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/creature_queries.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/furnaces.h"
#include "game/items/hatchet_help.h"
#include "game/items/pack.h"
#include "game/ships/aboard/ship_hands.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/boats/boat_wear.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_look.h"
#include "game/spacecraft/play/rocket_place.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// What the hand brings to the ships and boats now.
ShipHand ship_hand(const Game& game, const world::World& world) {
    return {view_ray(game.player, world), aimed_block_distance(game.aim),
            held_item(game.items, game.player.mode), !on_foot(game, carried::Seat | carried::Craft)};
}

// The items' answers: the pack in use, the workbench and furnace, the bar, the blocks' records.
struct GamePackReach final : PackReach {
    Game& game;
    const world::World& world;
    GamePackReach(Game& game, const world::World& world) : game(game), world(world) {}
    Pockets& pack() override { return pack_in_use(game.items, game.player.mode); }
    uint64_t selected() override { return game.items.selected; }
    bool open_workbench(const std::array<int32_t, 3>& cell) override {
        return mf::game::open_workbench(game.items, game.player, world, cell);
    }
    void workbench_without_boat(const std::array<int32_t, 3>& cell) override {
        mf::game::workbench_without_boat(game.items, game.player.mode, game.events, cell);
    }
    uint16_t pay_boat_repair(float health) override {
        return mf::game::pay_boat_repair(game.items, game.player.mode, game.events, health);
    }
    void announce_boat_repair(glm::vec3 boat_position, uint16_t cost) override {
        mf::game::announce_boat_repair(game.player, game.events, boat_position, cost);
    }
    bool ready_furnace() override {
        return ready_aimed_furnace(game.items, game.player, game.aim, world, !on_foot(game));
    }
    void open_furnace_panel(const std::array<int32_t, 3>& cell) override {
        mf::game::open_furnace_panel(game.items, game.events, cell);
    }
    void pick_into_bar(Slot item) override {
        set_bar_slot(game.items, game.player, item, game.items.selected);
    }
    void block_placed(world::Block block, const std::array<int32_t, 3>& cell) override {
        if (block == world::Block::Workbench) place_workbench_record(game.items, game.player, cell);
        if (block == world::Block::Furnace) place_furnace_record(game.items, game.player, cell);
    }
    std::optional<FurnaceGoods> take_furnace(const std::array<int32_t, 3>& cell) override {
        const std::optional<Furnace> gone = take_furnace_at(game.items, cell);
        if (!gone) return std::nullopt;
        return FurnaceGoods{gone->input, gone->fuel, gone->output};
    }
    void workbench_gone(const std::array<int32_t, 3>& cell) override {
        remove_workbench_at(game.items, cell);
    }
};

// The ships' and the spacecraft's answers to the hand.
struct GameRideReach final : RideReach {
    Game& game;
    const world::World& world;
    GameRideReach(Game& game, const world::World& world) : game(game), world(world) {}
    bool take_ship_helm() override {
        return may_act_on_ships(game.ships, game.player, world,
                                !on_foot(game, carried::Seat | carried::Craft)) &&
               take_helm(game.ships, game.player, game.events, view_ray(game.player, world));
    }
    bool take_rocket_helm() override {
        return may_handle_rockets(game.spacecraft, game.player, on_foot(game)) &&
               mf::game::take_rocket_helm(game.spacecraft, game.player, game.events,
                                          pick_rocket(game.spacecraft, view_ray(game.player, world)),
                                          seat_hip_height());
    }
    bool board_craft() override {
        return may_board_craft(game.spacecraft, game.player, on_foot(game)) &&
               board_craft_by_aim(game.spacecraft, game.player, game.events, view_ray(game.player, world),
                                  aimed_block_distance(game.aim));
    }
    HandUse use_on_boat() override {
        return use_boat(game.ships, game.player, game.events, game.effects.splash, ship_hand(game, world),
                        world);
    }
    HandUse use_on_ship() override {
        return use_held_item_on_ship(game.ships, game.player, game.events, game.effects.splash,
                                     ship_hand(game, world), world);
    }
    HandUse use_on_craft() override {
        return mf::game::use_on_craft(game.spacecraft, game.player, game.events, view_ray(game.player, world),
                                      aimed_block_distance(game.aim), on_foot(game));
    }
    bool place_rocket() override {
        return may_handle_rockets(game.spacecraft, game.player, on_foot(game)) &&
               mf::game::place_rocket(
                   game.spacecraft, game.player, game.events, pack_in_use(game.items, game.player.mode),
                   held_item(game.items, game.player.mode),
                   game.player.crouched ? pick_rocket(game.spacecraft, view_ray(game.player, world))
                                        : std::nullopt,
                   world);
    }
    bool piloting_craft() override { return game.spacecraft.craft_piloted.has_value(); }
    HandUse strike_ship() override {
        return strike_aimed_ship(game.ships, game.player, game.events, game.effects, ship_hand(game, world),
                                 game.clock, world);
    }
    HandUse punch_boat() override {
        return punch_aimed_boat(game.ships, game.player, game.events, ship_hand(game, world), world);
    }
    std::optional<BoatToMend> boat_to_mend(glm::vec3 centre) override {
        const Boat* chosen = mf::game::boat_to_mend(game.ships.boats, centre);
        if (!chosen) return std::nullopt;
        return BoatToMend{static_cast<size_t>(chosen - game.ships.boats.data()), chosen->health,
                          chosen->position};
    }
    void mend_boat(size_t index) override { mf::game::mend_boat(game.ships.boats[index]); }
};

// The avatar's answers: the look and eye, the rides that hold the hands, the gesture and flash.
struct GameBodyReach final : BodyReach {
    Game& game;
    const world::World& world;
    GameBodyReach(Game& game, const world::World& world) : game(game), world(world) {}
    ViewRay look() override { return view_ray(game.player, world); }
    glm::vec3 eye() override { return eye_position(game); }
    bool hands_held() override { return !on_foot(game, carried::Seat | carried::Helm | carried::Craft); }
    void use_gesture() override {
        game.avatar.use_gesture = 1;
        game.avatar.use_gesture_time = 0.0f;
    }
    float& reward_flash() override { return game.avatar.reward_flash; }
    float speed() override { return game.avatar.speed; }
    float& near_wall() override { return game.avatar.near_wall; }
    void ease_in_finish() override { ease_body_in_finish(game.avatar); }
};

// The creatures' answers: the wild catch, the standing beasts, a finish's partner.
struct GameBeastReach final : BeastReach {
    CreaturesState& creatures;
    explicit GameBeastReach(CreaturesState& creatures) : creatures(creatures) {}
    std::optional<glm::vec3> take_wild(uint64_t id, float clock) override {
        return mf::game::take_wild(creatures, id, clock);
    }
    std::vector<StandingBeast> standing_beasts() override {
        std::vector<StandingBeast> beasts;
        for (const HostileCreature& b : creatures.hostiles)
            if (b.health != 0) beasts.push_back({b.position, b.kind});
        return beasts;
    }
    std::optional<float> partner_yaw(uint64_t id) override {
        if (const HostileCreature* b = beast_with_id(creatures, id)) return b->yaw;
        return std::nullopt;
    }
    void turn_partner(uint64_t id, float by) override {
        if (HostileCreature* b = beast_with_id(creatures, id)) b->yaw += by;
    }
    void partner_struck(uint64_t id, float side) override {
        if (HostileCreature* b = beast_with_id(creatures, id)) mark_finish_kill(*b, side);
    }
    void partner_dies(uint64_t id) override {
        if (HostileCreature* b = beast_with_id(creatures, id)) b->health = 0;
    }
    void partner_ends(uint64_t id, float side) override {
        if (HostileCreature* b = beast_with_id(creatures, id)) end_finish_partner(*b, side);
    }
    void step_beside(std::optional<uint64_t> partner, const world::World& world, float x, float z,
                     float height) override {
        step_beasts_beside(creatures, partner ? beast_with_id(creatures, *partner) : nullptr, world, x, z,
                           height);
    }
    void clear_finish_marks() override { mf::game::clear_finish_marks(creatures); }
};

// The weapons' swing and the surroundings' belt rock, as the game steps them.
struct GameArmsReach final : ArmsReach {
    Game& game;
    const world::World& world;
    GameArmsReach(Game& game, const world::World& world) : game(game), world(world) {}
    void melee_step() override { mf::game::melee_step(game, world); }
    void touch_asteroid(bool use_held) override { mf::game::touch_asteroid(game, use_held); }
};

}  // namespace

struct GameHands::Answers {
    GamePackReach items;
    GameRideReach rides;
    GameBodyReach body;
    GameBeastReach beasts;
    GameArmsReach arms;
    GameLookBodies looks;
    HatchetGuideInUse hatchet;
    HandWork work;
    Answers(Game& game, world::World& world)
        : items(game, world),
          rides(game, world),
          body(game, world),
          beasts(game.creatures),
          arms(game, world),
          looks(game, world),
          hatchet(game.items, game.player.mode),
          work{game.hands, game.player, game.aim, game.events, game.effects, game.clock, world,
               items,      rides,       body,     beasts,      arms,         looks,      hatchet} {}
};

GameHands::GameHands(Game& game, world::World& world) : answers(std::make_unique<Answers>(game, world)) {}
GameHands::~GameHands() = default;

const HandWork& GameHands::work() const {
    return answers->work;
}

BodyAim GameLookBodies::along(glm::vec3 eye, glm::vec3 origin, glm::vec3 direction, float best) {
    return bodies_along_look(
        game.creatures, game.clock, eye, origin, direction, best, kReachSquared,
        [&](const HostileCreature& beast, float limit) -> std::optional<float> {
            const ShapePick pick = pick_beast_body(game.player, game.clock, beast, origin, direction, limit);
            if (!pick.hit) return std::nullopt;
            return pick.distance;
        },
        [&](std::span<const models::PosedPart> parts, float limit) -> std::optional<float> {
            const ShapePick pick = pick_creature_shape(parts, origin, direction, limit);
            if (!pick.hit) return std::nullopt;
            return pick.distance;
        },
        [&](glm::vec3 point) { return visible_from(world, eye, point); });
}

ViewRay view_ray(const Player& player, const world::World& world) {
    return aim_ray(player, view_bob_offset(player), hand_item_transform(player, world));
}

void update_aim(Game& game, const world::World& world) {
    GameLookBodies bodies(game, world);
    aim_along(game.aim, game.player, held_item(game.items, game.player.mode), view_ray(game.player, world),
              game.avatar.near_wall, bodies, world);
}

bool interact_in_reach(Game& game, world::World& world) {
    return interact_in_reach(GameHands(game, world).work());
}

void paired_finish_step(Game& game, const world::World& world) {
    GameBodyReach body(game, world);
    GameBeastReach beasts(game.creatures);
    GameKillRewards kills = kill_rewards(game);
    paired_finish_step(game.hands, game.player, game.events, game.effects, body, beasts, kills, world);
}

void end_paired_finish(Game& game) {
    GameBeastReach beasts(game.creatures);
    GameKillRewards kills = kill_rewards(game);
    end_paired_finish(game.hands, game.player, game.effects, beasts, kills);
}

}  // namespace mf::game
