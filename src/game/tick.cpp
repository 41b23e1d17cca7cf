#include "game/tick.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/panic.h"
#include "diag/timing.h"
#include "game/actions/aim.h"
#include "game/actions/blows/swings.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hands.h"
#include "game/actions/hands_arms.h"
#include "game/actions/kill_loot.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pickups.h"
#include "game/actions/placing/placing.h"
#include "game/actions/shape_pick.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_controls.h"
#include "game/avatar/body_answers.h"
#include "game/avatar/carry.h"
#include "game/avatar/condition/condition.h"
#include "game/avatar/condition/player_harm.h"
#include "game/avatar/fall/fallen_body.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/motion/decks.h"
#include "game/avatar/travel/placement.h"
#include "game/core/arms_reading.h"
#include "game/core/notice_handlers.h"
#include "game/core/reach/body_reach.h"
#include "game/core/reach/gadget_reach.h"
#include "game/core/reach/hand_reaches.h"
#include "game/core/reach/held_weapon_reach.h"
#include "game/core/reach/hunt_reach.h"
#include "game/core/reach/player_defence.h"
#include "game/core/reach/ride_reach.h"
#include "game/core/reach/strike_services.h"
#include "game/core/reach/walk_reach.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beast_answers.h"
#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/bestiary.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creature_strikes.h"
#include "game/creatures/gadget_bodies.h"
#include "game/creatures/living/creature_hits.h"
#include "game/destruction/destruction.h"
#include "game/effects/water_drops.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/items/hatchet_help.h"
#include "game/items/pack.h"
#include "game/items/pack_answers.h"
#include "game/items/pack_service.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/shell.h"
#include "game/ships/aboard/ship_hands.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/boats/boat_wear.h"
#include "game/ships/boats/boats.h"
#include "game/ships/ships.h"
#include "game/spacecraft/play/craft_play.h"
#include "game/spacecraft/play/rocket_look.h"
#include "game/spacecraft/play/rocket_place.h"
#include "game/surroundings/asteroids.h"
#include "game/surroundings/player_climate.h"
#include "game/tick_rows.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/energy/energy_trigger.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_arms.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

thread_local MarkListener* mark_listener = nullptr;

using Instant = std::chrono::steady_clock::time_point;

// Closes a section for the diagnostics, with the terrain columns it computed, and for a listener.
void mark_section(Instant& instant, std::string_view label) {
    diag::add_stage_time(instant, label, world::thread_columns());
    instant = std::chrono::steady_clock::now();
    if (mark_listener) mark_listener->on_mark(label);
}

// Built once from the systems' rows; a row that does not fit the order is a broken invariant.
const std::vector<Stage>& stages() {
    static const std::vector<Stage> table = [] {
        Result<std::vector<Stage>> built = tick_table(system_rows());
        if (!built) panic("the tick table: " + built.error().message());
        return std::move(*built);
    }();
    return table;
}

size_t stage_index(std::string_view mark) {
    const std::vector<Stage>& table = stages();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].row.mark == mark) return i;
    panic("the tick table has no stage \"" + std::string(mark) + "\"");
}

// The stages that read the look; the look is filled before them alone. A tick's 43 stages would
// otherwise take the look 43 times, each with a probe of the world in the views from outside.
bool reads_look(std::string_view mark) {
    return mark == "update_aim" || mark == "vehicle_input";
}

// The stage that reads the climate's temperature: the figure's lean.
bool reads_climate(std::string_view mark) {
    return mark == "lean_figure";
}

// The point quicksand holds the player at while it does (the avatar's).
std::optional<glm::vec3> quicksand_anchor(const AvatarState& avatar) {
    if (avatar.quicksand.state == 2) return std::nullopt;
    return avatar.quicksand.anchor;
}

// What the systems offer each other to read before the stage `mark`, each answered by its owner.
Views views_of(const Game& game, const world::World& world, std::string_view mark) {
    return {.held_item = held_item(game.items, game.player.mode),
            .gait_phase = game.avatar.gait_phase,
            .chunks_pending = game.wait_for_chunks != 0,
            .space_greeted = game.avatar.space_notices,
            .weather_marks = {game.avatar.body_wetness, game.avatar.chill, game.avatar.shiver_timer,
                              game.avatar.torch_out_cooldown},
            .ship_deck_aboard = [&]() -> std::optional<uint32_t> {
                const std::optional<uint32_t> deck = game.avatar.deck_aboard;
                if (deck && *deck < game.avatar.decks.size() && game.avatar.decks[*deck].footprint)
                    return deck;
                return std::nullopt;
            }(),
            .debris_count = game.effects.debris.size(),
            .splash_droplets = game.effects.splash.droplets.size(),
            .splash_counter = game.effects.splash.counter,
            .selected_slot = game.items.selected,
            .carried = player_carried(game),
            .air_supply = game.avatar.air_supply,
            .craft_deck_aboard = deck_place_aboard(game.avatar, DeckKind::Craft),
            .gravity = place_gravity(world),
            .look = reads_look(mark) ? StageView<ViewRay>{view_ray(game.player, world), true}
                                     : StageView<ViewRay>{},
            .quicksand_anchor = quicksand_anchor(game.avatar),
            .step_sound = step_sound_name,
            .temperature = reads_climate(mark)
                               ? StageView<float>{update_player_climate(game, world.kind()).temperature, true}
                               : StageView<float>{},
            .energy_muzzle = energy_muzzle_point(game.weapons, game.player,
                                                 held_item(game.items, game.player.mode), game.avatar.speed),
            .boots_in_pack = pack_count(pack_in_use(game.items, game.player.mode), item::GravityBoots) != 0,
            .near_wall = game.avatar.near_wall,
            .in_rocket_cabin = player_in_rocket_cabin(game.spacecraft, game.player),
            .seat_drop = seat_hip_height()};
}

// What a strike does beyond the creatures: the destruction's drain reaches the hands and the
// items together, and a fallen arrow lies among the hands' loose blocks.
struct GameAftermath final : StrikeAftermath {
    Game& game;
    explicit GameAftermath(Game& game) : game(game) {}
    void drain_destruction() override { apply_queued_damage(game); }
    void drop_arrow(glm::vec3 at, float spin) override {
        LooseBlock piece;
        piece.position = at;
        piece.velocity = 0.6f;
        piece.item = item::Arrow;
        piece.amount = 1;
        piece.spin = spin;
        add_loose_block(game.hands.loose_blocks, piece);
    }
};

// What the gadgets reach, each answered by its owner: the creatures for their bodies (a zap's kill
// rewarded), the hands' loose blocks and thrown things in the magnet's cone, the beams among the
// weapons' effects.
struct GameGadgetReach final : GadgetReach {
    Game& game;
    const world::World& world;
    KillReach& rewards;
    GameGadgetReach(Game& game, const world::World& world, KillReach& rewards)
        : game(game), world(world), rewards(rewards) {}
    HeldBody held_body(GrappleAnchor kind, uint64_t id) override {
        return hook_held_body(game.creatures, kind, id);
    }
    std::optional<HookedBody> struck(glm::vec3 from, glm::vec3 to) override {
        return hook_strikes_body(game.creatures, from, to);
    }
    void drag(GrappleAnchor kind, uint64_t id, glm::vec3 by) override {
        hook_drags_body(game.creatures, world, kind, id, by);
    }
    std::vector<DroneTarget> drone_targets() override { return drone_targets_among(game.creatures); }
    void zap(const DroneTarget& t, glm::vec3 from) override {
        beam(from, t.centre, {0.3f, 0.95f, 1.0f}, 0.025f, 0.12f);
        drone_zaps(game.creatures, game.events, game.effects, game.player, t, from, rewards);
    }
    glm::vec3 beam_end(glm::vec3 eye, glm::vec3 aim, float reach) override {
        return trace_beam(game.creatures, world, eye, aim, reach).end;
    }
    std::vector<ScanBody> scan_bodies() override { return scanned_bodies(game.creatures); }
    void pull(MagnetForce f, glm::vec3 eye, glm::vec3 aim) override {
        const glm::vec3 me = game.player.position;
        magnet_moves_bodies(game.creatures, world, f, eye, aim, me);
        magnet_moves_loose(game.hands, f, eye, aim, me);
    }
    void beam(glm::vec3 from, glm::vec3 to, std::array<float, 3> colour, float width, float life) override {
        add_light_beam(game.weapons, from, to, colour, width, life);
    }
};

// What the hunting beasts take at once: the avatar's growl mute and quicksand, the effects' lists.
struct GameHuntReach final : HuntReach {
    AvatarState& avatar;
    EffectsState& fx;
    GameHuntReach(AvatarState& avatar, EffectsState& fx) : avatar(avatar), fx(fx) {}
    bool take_growl_mute() override { return std::exchange(avatar.growl_muted, 0) != 0; }
    std::optional<glm::vec3> quicksand_anchor() override { return mf::game::quicksand_anchor(avatar); }
    EffectsState& effects() override { return fx; }
};

// The weapon in hand as the gadgets hand its buttons: the fist's item frame posed by the avatar,
// the trigger striking through the creatures' strike service, the eye as the walk bobs it.
struct GameHeldWeapon final : HeldWeaponReach {
    Game& game;
    world::World& world;
    CreatureStrikes& creatures;
    GameHeldWeapon(Game& game, world::World& world, CreatureStrikes& creatures)
        : game(game), world(world), creatures(creatures) {}
    Slot held() const { return held_item(game.items, game.player.mode); }
    void pose_in_fist() override {
        game.weapons.figure_item_frame.reset();
        if (fires_from_fist(game.player, held())) game.weapons.figure_item_frame = fist_item_frame(game);
    }
    void lower() override {
        lower_energy_weapon(game.weapons);
        game.weapons.beam.hit = 2;
        game.weapons.charging = 0;
    }
    void aim(bool aiming) override { game.weapons.energy_aiming = aiming ? 1 : 0; }
    void trigger(const TriggerButtons& buttons) override {
        EnergyScene scene{game.weapons, game.events, world, game.clock, creatures};
        energy_trigger(scene, game.player, held(), game.avatar.speed, eye_position(game), buttons);
    }
    glm::vec3 eye() override { return eye_position(game); }
    glm::vec3 muzzle() override {
        return energy_muzzle_point(game.weapons, game.player, held(), game.avatar.speed);
    }
};

// What the avatar's walk and fall ask of the others at once: the items' bar, the hands' aim, use
// and guard, the weapons' gun and bow, the gadgets worn, the trip, the effects' lists and water,
// the beasts by the body and their hunt.
struct GameWalkReach final : WalkReach {
    Game& game;
    world::World& world;
    WeaponBearer& bearer;
    GameWalkReach(Game& game, world::World& world, WeaponBearer& bearer)
        : game(game), world(world), bearer(bearer) {}
    Slot bar_item() override { return game.items.held_item; }
    bool use_in_reach(TickContext& tick) override {
        const HandWork hands = hand_work(game.hands, tick);
        update_aim(hands);
        return interact_in_reach(hands);
    }
    void held_gun(const GunTrigger& trigger) override {
        update_held_gun(game.weapons, game.player, game.events, bearer, trigger);
    }
    bool bow(bool right_held) override {
        return update_bow(game.weapons, game.events, game.player, bearer, right_held);
    }
    bool guard(bool use_held, bool melee_in_hand, float stamina) override {
        guard_step(game.hands, use_held, melee_in_hand, stamina);
        return game.hands.guarding != 0;
    }
    HandsReading hands() override { return hands_reading(game.hands); }
    GadgetsReading gadgets() override { return worn_gadgets(game.gadgets); }
    PendingTrip& trip() override { return game.trip; }
    EffectsState& effects() override { return game.effects; }
    std::optional<WaterCue> water_entry(glm::vec3 feet, bool submerged, glm::vec3 movement, float yaw,
                                        float walk_phase) override {
        return update_water_entry(game.effects.water, world, feet, submerged, movement, yaw, walk_phase);
    }
    std::vector<BeastNearBody> beasts_near_body() override {
        std::vector<BeastNearBody> beasts;
        beasts.reserve(game.creatures.hostiles.size());
        for (const HostileCreature& c : game.creatures.hostiles)
            beasts.push_back({c.position, c.yaw, c.kind, c.health != 0});
        return beasts;
    }
    void hunt(TickContext& tick) override { hunt_player(game.creatures, tick); }
};

// The hands' reaches (game/core/reach/), answered on the whole game; the items, the avatar and
// the beasts answer for themselves. What the hand brings to the ships and boats now:
ShipHand ship_hand(const Game& game, const world::World& world) {
    return {view_ray(game.player, world), aimed_block_distance(game.aim),
            held_item(game.items, game.player.mode), !on_foot(game, carried::Seat | carried::Craft)};
}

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
    bool hands_held() override { return !on_foot(game, carried::Seat | carried::Helm | carried::Craft); }
    bool carries() override { return !on_foot(game); }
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

// What touching a belt rock moves of the hands and the items: the hand swing of a chip (when no
// swing is under way), the item a block gives, the pack in use.
struct GameRockHands final : RockHands {
    Game& game;
    explicit GameRockHands(Game& game) : game(game) {}
    void chip_swing() override {
        if (game.hands.melee_swing.item == -1)
            start_swing(game.hands, game.player, game.events, held_item(game.items, game.player.mode),
                        hand_point(game.player), SwingKind::HandAction);
    }
    Slot item_for(world::Block block) override { return item_for_block(block); }
    Pockets& pack() override { return pack_in_use(game.items, game.player.mode); }
};

// The weapons' eye and the surroundings' belt rock, as the game steps them.
struct GameArmsReach final : ArmsReach {
    Game& game;
    const world::World& world;
    GameArmsReach(Game& game, const world::World& world) : game(game), world(world) {}
    glm::vec3 eye() override { return eye_position(game); }
    void touch_asteroid(bool use_held) override {
        GameRockHands hands(game);
        touch_belt_rock(game.surroundings.asteroid, game.player, game.events, game.effects, hands, use_held);
    }
};

// The bodies along the player's look (game/core/strike_services.h): the creatures' list, the beasts
// by their drawn bodies and the wildlife by their shapes, as the hands pick a ray against a shape.
struct GameLookBodies final : LookBodies {
    const Game& game;
    const world::World& world;
    GameLookBodies(const Game& game, const world::World& world) : game(game), world(world) {}
    BodyAim along(glm::vec3 eye, glm::vec3 origin, glm::vec3 direction, float best) override {
        return bodies_along_look(
            game.creatures, game.clock, eye, origin, direction, best, kReachSquared,
            [&](const HostileCreature& beast, float limit) -> std::optional<float> {
                // The beast's body as it is drawn at the game's clock.
                std::vector<models::PosedPart> parts;
                posed_beast_parts(game.player, game.clock, beast, parts);
                const ShapePick pick = pick_creature_shape(parts, origin, direction, limit);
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
};

// The player's side of the creatures' blows: the hands' guard and parry flash, the avatar's hurt
// cooldown and fall, the avatar's hurt through `harm` (the shield, a rowed boat, what a fall
// stops), the fallen figure as drawn with the item in hand.
struct GamePlayerDefence final : PlayerDefence {
    HandsState& hands;
    AvatarState& avatar;
    Player& player;
    Events& events;
    const float& clock;  // the game's clock, read when a fall keeps the pose
    const ItemsState& items;
    HarmReach& harm;
    GamePlayerDefence(HandsState& hands, AvatarState& avatar, Player& player, Events& events,
                      const float& clock, const ItemsState& items, HarmReach& harm)
        : hands(hands),
          avatar(avatar),
          player(player),
          events(events),
          clock(clock),
          items(items),
          harm(harm) {}
    PlayerGuard guard() override { return {hands.guarding != 0, hands.guard_time}; }
    void flash_parry(float flash) override { hands.parry_flash = flash; }
    float hurt_cooldown() override { return avatar.hurt_cooldown; }
    void hurt(float damage, glm::vec3 direction) override {
        hurt_player(player, avatar, events, clock, harm, damage, direction);
    }
    std::optional<PlayerFall> fall() override { return avatar.fallen; }
    void mark_fall(FallStyle style, Cause cause) override {
        if (!avatar.fallen) return;
        avatar.fallen->style = style;
        avatar.fallen->cause = cause;
    }
    void fallen_figure(std::vector<models::PosedPart>& parts) override {
        if (!avatar.fallen) return;
        draw_fallen_body(player, avatar, *avatar.fallen, is_melee_weapon(held_item(items, player.mode)),
                         parts);
    }
};

// The services a stage's calls are answered by, each by the owner of its state.
struct GameServices {
    GameKillRewards rewards;
    CreatureStrikeService creatures;
    PackInUse pack;
    GameAftermath aftermath;
    HatchetGuideInUse hatchet;
    GameLookBodies looks;
    GameHarmReach harm;
    AvatarAnswers avatar;
    Services services;
    GamePlayerDefence defence;
    PackAnswers items;
    GameRideReach rides;
    BodyAnswers body;
    BeastAnswers beasts;
    GameArmsReach arms;
    HandReaches hand_reaches;
    GameServices(Game& game, const world::World& world)
        : rewards(game.hands, game.items, game.creatures, game.events, game.player),
          creatures(game.creatures, game.events, game.effects, game.player, world, game.clock,
                    game.clock_minutes, rewards),
          pack(game.items, game.player.mode),
          aftermath(game),
          hatchet(game.items, game.player.mode),
          looks(game, world),
          harm(game),
          avatar(game.player, game.avatar, game.events, game.clock, harm),
          services{creatures, pack, aftermath, game.destruction, hatchet, looks, avatar},
          defence(game.hands, game.avatar, game.player, game.events, game.clock, game.items, harm),
          items(game.items, game.player, game.events, game.aim, world),
          rides(game, world),
          body(game.player, game.avatar, world),
          beasts(game.creatures),
          arms(game, world),
          hand_reaches{items, rides, body, beasts, arms, rewards, game.effects} {}
};

// What the avatar weighs its poses by, from the player's motion and footing.
PoseInputs pose_inputs(const Game& game) {
    PoseInputs in;
    in.vertical_speed = game.player.velocity.y;
    in.grounded = game.player.grounded != 0;
    in.in_water = game.player.submerged != 0;
    in.softened = game.avatar.gliding != 0;
    in.on_foot = on_foot(game, carried::ForTheVehicles);
    in.health = game.player.health;
    return in;
}

// The one-shot presses the stages spent leave the caller's record too, so a later tick of the same
// frame does not act on them again; held keys, the axes and the look stay as the caller set them.
void spend_presses(FrameInput& caller, const FrameInput& worked) {
    caller.select = worked.select;
    for (auto key :
         {&FrameInput::attack_key, &FrameInput::special_key, &FrameInput::place_key, &FrameInput::use_key,
          &FrameInput::craft_key, &FrameInput::camera_key, &FrameInput::fly_key, &FrameInput::respawn_key,
          &FrameInput::pick_key, &FrameInput::swing_key, &FrameInput::throw_key, &FrameInput::unflip_key,
          &FrameInput::mode_key, &FrameInput::enter_key, &FrameInput::drive_key, &FrameInput::horn_key,
          &FrameInput::lights_key, &FrameInput::toggle_key, &FrameInput::struggle_key})
        caller.*key = worked.*key;
}

// A system's handler of one kind of notice, with the state it takes.
struct NoticeTaker {
    NoticeHandler handler;
    void* (*state)(Game&) = nullptr;
    std::string_view system;
};

// Every system's handlers in the order of the table of systems; a handler that takes another
// state than its system's is a broken invariant.
const std::vector<NoticeTaker>& notice_takers() {
    static const std::vector<NoticeTaker> takers = [] {
        std::vector<NoticeTaker> out;
        const auto add = [&out](std::span<const NoticeHandler> list, const void* kind, void* (*state)(Game&),
                                std::string_view system) {
            for (const NoticeHandler& handler : list) {
                if (handler.works_on != kind)
                    panic("a notice handler of \"" + std::string(system) + "\" takes another state");
                out.push_back({handler, state, system});
            }
        };
#define MF_GAME_SYSTEM_NOTICES(State, field, rows, notices) \
    add(                                                    \
        notices, &kStateKind<State>, [](Game& game) -> void* { return &game.field; }, #field);
#define MF_GAME_NO_NOTICES(rows)
        MF_GAME_SYSTEMS(MF_GAME_SYSTEM_NOTICES, MF_GAME_NO_NOTICES)
#undef MF_GAME_NO_NOTICES
#undef MF_GAME_SYSTEM_NOTICES
        return out;
    }();
    return takers;
}

// What the destruction drained reaches in the game, in this order: a cleared workbench or furnace
// goes with its block (the items', the furnace's goods spilled among the hands' loose blocks),
// rubble drops become loose blocks in Normal mode, and a crush zone reaching the player hurts them.
void take_destruction_drain(Game& game, const DestructionDrained& drained) {
    for (const ClearedCell& c : drained.cleared) {
        if (static_cast<uint8_t>(c.block) == 0xFF) break;
        const std::array<int32_t, 3> cell{c.x, c.y, c.z};
        if (c.block == world::Block::Workbench)
            remove_workbench_at(game.items, cell);
        else if (c.block == world::Block::Furnace)
            remove_furnace_at(game, cell);
    }
    if (game.player.mode == GameMode::Normal) land_rubble(game.hands.loose_blocks, drained.drops);
    for (const CrushZone& zone : drained.crush_zones)
        if (const std::optional<float> damage = crush_damage(zone, game.player))
            hurt_player(game, *damage, game.player.velocity);
}

struct NoticeHanding;

// The notices the game itself still handles: those whose effects reach several systems' states
// in one fixed sequence, and the vehicles' step, whose parts are handed one by one as notices of
// their own. A notice may have both systems' handlers and the game's: the game's comes last.
struct Subscribers {
    const NoticeHanding& hand;
    Game& game;
    const world::World& world;
    // The avatar's poses weigh the vehicles' ride (seated, or getting in or out) as it stands when
    // the tick begins; the items' part of the notice is theirs.
    void operator()(const TickBegun&) const { update_pose_weights(game.avatar, pose_inputs(game)); }
    // A cleared furnace spills its goods among the hands' loose blocks before the rubble lands,
    // then the crush zones weigh against the player: the items, the hands and the hurt in turn.
    void operator()(const DestructionDrained& n) const { take_destruction_drain(game, n); }
    // The aim is renewed once every system has let go of the player put back at the spawn or
    // placed: it reads the beasts the creatures placed anew and the item the pack holds now.
    void operator()(const Respawned&) const { renew_aim(); }
    void operator()(const PlayerPlaced&) const { renew_aim(); }
    // The game waits for the chunks round the place the player was set down at while some are
    // missing; the rocket held came along first.
    void operator()(const PlayerSetDown& n) const {
        const auto [ready, total] = world::chunks_ready_around(world, n.at.x, n.at.y, n.at.z, 2);
        game.wait_for_chunks = ready < total ? 1 : 0;
    }
    void renew_aim() const {
        game.aim = AimRecord{};
        update_aim(game, world);
    }
    void operator()(const VehicleAftermath& n) const;
    // Other notices' handlers that reach the whole game go here.
};

template <class Kind>
constexpr bool kGameTakes = std::is_invocable_v<const Subscribers&, const Kind&>;

bool game_takes(const void* kind) {
    return [kind]<size_t... I>(std::index_sequence<I...>) {
        return ((kind == &kNoticeKind<std::variant_alternative_t<I, Notice>> &&
                 kGameTakes<std::variant_alternative_t<I, Notice>>) ||
                ...);
    }
    (std::make_index_sequence<std::variant_size_v<Notice>>{}) || [kind]<size_t... I>(
                                                                     std::index_sequence<I...>) {
        using Step = decltype(VehicleAftermath::steps)::value_type;
        return ((kind == &kNoticeKind<std::variant_alternative_t<I, Step>> &&
                 kGameTakes<std::variant_alternative_t<I, Step>>) ||
                ...);
    }
    (std::make_index_sequence<std::variant_size_v<decltype(VehicleAftermath::steps)::value_type>>{});
}

// Hands one notice to every system that takes its kind, in the table's order, then to the game's
// own handler of it.
struct NoticeHanding {
    Game& game;
    const world::World& world;
    NoticeContext& context;
    template <class Kind>
    void operator()(const Kind& notice) const {
        for (const NoticeTaker& taker : notice_takers())
            if (taker.handler.kind == &kNoticeKind<Kind>)
                taker.handler.take(taker.state(game), &notice, context);
        if constexpr (kGameTakes<Kind>) Subscribers{*this, game, world}(notice);
    }
};

// The vehicles' step in the order it happened: each burst and blow as a notice of its own.
void Subscribers::operator()(const VehicleAftermath& n) const {
    for (const auto& step : n.steps)
        std::visit(hand, step);
}

}  // namespace

Slot GameWeaponBearer::held() {
    return held_item(game.items, game.player.mode);
}
Pockets& GameWeaponBearer::pack() {
    return pack_in_use(game.items, game.player.mode);
}
float& GameWeaponBearer::gun_aim() {
    return game.hands.gun_aim;
}
float& GameWeaponBearer::gun_spin() {
    return game.hands.gun_spin;
}
GunCarry GameWeaponBearer::carry() {
    return gun_carry(game.avatar, held_item(game.items, game.player.mode), game.hands.gun_aim, game.clock);
}
GunFooting GameWeaponBearer::footing() {
    return gun_footing(game.avatar);
}
glm::mat4 GameWeaponBearer::body_frame() {
    return body_frame_of(game.player, game.avatar, game.clock);
}

glm::vec3 eye_position(const Game& game) {
    return eye_position(
        game.player, game.weapons,
        gun_carry(game.avatar, held_item(game.items, game.player.mode), game.hands.gun_aim, game.clock),
        gun_footing(game.avatar).climb_dip);
}

ArmsReading arms_reading(const Game& game) {
    ArmsReading arms{hands_arms(game.hands), items_arms(game.items, game.player.mode),
                     weapons_arms(game.weapons)};
    if (const GunSpec* gun = gun_spec(arms.items.held))
        arms.gun = gun_grip(game.weapons, game.player,
                            gun_carry(game.avatar, arms.items.held, game.hands.gun_aim, game.clock), *gun,
                            body_frame_of(game.player, game.avatar, game.clock));
    return arms;
}

glm::mat4 fist_item_frame(const Game& game) {
    return avatar_item_frame(game.player, game.avatar, game.clock, arms_reading(game),
                             helm_grips(game.ships));
}

GameKillRewards::GameKillRewards(HandsState& hands, ItemsState& items, CreaturesState& creatures,
                                 Events& events, const Player& player)
    : hands(hands), items(items), creatures(creatures), events(events), player(player) {}

void GameKillRewards::creature(const CreatureKill& kill) {
    reward_creature_kill(hands, events, pack_in_use(items, player.mode), player.mode, kill);
}

void GameKillRewards::beast(uint64_t beast_id, CreatureKind kind) {
    const DefeatClaim claim = claim_defeat(creatures, beast_id);
    if (!claim.first) return;
    reward_defeat(hands, events, pack_in_use(items, player.mode), player.mode, beast_id, kind, claim.at);
}

bool GameHarmReach::shield_takes(glm::vec3 feet, float damage) {
    return shield_takes_hit(game.gadgets, game.events, feet, damage);
}
void GameHarmReach::boat_takes(float share) {
    rowed_boat_takes(game.ships, game.events, game.effects, game.clock, share);
}
ArmsPoseInput GameHarmReach::arms_pose() {
    return arms_pose_input(game.player, game.avatar, game.clock, arms_reading(game));
}
void GameHarmReach::body_fallen() {
    drop_from_body(game.gadgets);
    idle_hands(game.hands);
    game.aim = AimRecord{};
}

void hurt_player(Game& game, float damage, glm::vec3 direction) {
    GameHarmReach reach(game);
    hurt_player(game.player, game.avatar, game.events, game.clock, reach, damage, direction);
}

void begin_player_fall(Game& game, float dir_x, float dir_z) {
    GameHarmReach reach(game);
    begin_player_fall(game.player, game.avatar, game.events, game.clock, reach, dir_x, dir_z);
}

void apply_queued_damage(Game& game) {
    take_destruction_drain(game, drain_destruction(game.destruction, game.events));
}

bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    const std::optional<Furnace> gone = take_furnace_at(game.items, cell);
    if (!gone) return false;
    spill_furnace(game.hands.loose_blocks, cell, gone->input, gone->fuel, gone->output);
    return true;
}

std::span<const Stage> tick_stages() {
    return stages();
}

std::vector<std::string_view> tick_order() {
    std::vector<std::string_view> marks;
    for (const Stage& stage : stages())
        marks.push_back(stage.row.mark);
    return marks;
}

extern constexpr std::span<const TickRow> no_own_rows{};
extern constexpr std::span<const NoticeHandler> no_notices{};

std::vector<SystemRows> system_rows() {
#define MF_GAME_SYSTEM_ROWS(State, field, rows, notices) \
    SystemRows{rows, [](Game& game) -> void* { return &game.field; }, &kStateKind<State>},
#define MF_GAME_ROWS(rows) SystemRows{rows},
    std::vector<SystemRows> lists{MF_GAME_SYSTEMS(MF_GAME_SYSTEM_ROWS, MF_GAME_ROWS)};
#undef MF_GAME_ROWS
#undef MF_GAME_SYSTEM_ROWS
    return lists;
}

Result<std::vector<Stage>> tick_table(std::span<const SystemRows> systems) {
    std::vector<Stage> rows;
    for (const SystemRows& list : systems)
        for (const TickRow& row : list.rows)
            rows.push_back({row, row.works_on == &kStateKind<void> ? nullptr : list.state});
    const auto quoted = [](std::string_view mark) { return "\"" + std::string(mark) + "\""; };
    const auto find = [&](std::string_view mark) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].row.mark == mark) return i;
        return rows.size();
    };
    // Each row waits for the rows that must come before it.
    std::vector<size_t> waiting(rows.size(), 0);
    std::vector<std::vector<size_t>> then(rows.size());
    size_t i = 0;
    for (const SystemRows& list : systems)
        for (const TickRow& row : list.rows) {
            if (find(row.mark) != i) return fail("two rows carry " + quoted(row.mark));
            if (!row.step && row.owner.empty())
                return fail(quoted(row.mark) + " has no step and names no owner");
            if (row.works_on != &kStateKind<void> && (row.works_on != list.kind || !list.state))
                return fail(quoted(row.mark) + " takes another state than its system's");
            // The row waits for the one it follows; the one it comes before waits for it.
            const auto link = [&](std::string_view anchor, bool anchor_first) {
                const size_t j = find(anchor);
                if (j == rows.size()) return false;
                const auto [first, second] = anchor_first ? std::pair{j, i} : std::pair{i, j};
                then[first].push_back(second);
                ++waiting[second];
                return true;
            };
            if (!row.after.empty() && !link(row.after, true))
                return fail(quoted(row.mark) + " follows " + quoted(row.after) + ", which no row carries");
            if (!row.before.empty() && !link(row.before, false))
                return fail(quoted(row.mark) + " comes before " + quoted(row.before) +
                            ", which no row carries");
            ++i;
        }
    std::vector<Stage> table;
    std::vector<bool> placed(rows.size(), false);
    while (table.size() < rows.size()) {
        std::vector<size_t> ready;
        for (size_t r = 0; r < rows.size(); ++r)
            if (!placed[r] && waiting[r] == 0) ready.push_back(r);
        if (ready.size() > 1)
            return fail(quoted(rows[ready[0]].row.mark) + " and " + quoted(rows[ready[1]].row.mark) +
                        " may both come " +
                        (table.empty() ? std::string("first") : "after " + quoted(table.back().row.mark)));
        if (ready.empty()) {
            std::string circle;
            for (size_t r = 0; r < rows.size(); ++r)
                if (!placed[r]) circle += (circle.empty() ? "" : ", ") + quoted(rows[r].row.mark);
            return fail("the rows " + circle + " wait on a circle of anchors");
        }
        placed[ready[0]] = true;
        table.push_back(rows[ready[0]]);
        for (size_t next : then[ready[0]])
            --waiting[next];
    }
    return table;
}

// What a stage's context holds: the views before the stage `mark` and the answers of the game's
// systems.
struct StageContext::Parts {
    const Views views;
    GameServices services;
    GameGadgetReach gadget_reach;
    GameHuntReach hunt;
    GameHeldWeapon held_weapon;
    GameWeaponBearer bearer;
    GameWalkReach walk;
    TickContext tick;
    Parts(Game& game, world::World& world, FrameInput& input, Claim& claim, std::string_view mark)
        : views(views_of(game, world, mark)),
          services(game, world),
          gadget_reach(game, world, services.rewards),
          hunt(game.avatar, game.effects),
          held_weapon(game, world, services.services.creatures),
          bearer(game),
          walk(game, world, bearer),
          tick{game.player,
               game.aim,
               game.events,
               game.clock,
               game.clock_minutes,
               world,
               input,
               views,
               services.services,
               services.defence,
               gadget_reach,
               hunt,
               held_weapon,
               bearer,
               services.hand_reaches,
               walk,
               claim} {}
};

StageContext::StageContext(Game& game, world::World& world, FrameInput& input)
    : parts(std::make_unique<Parts>(game, world, input, claim, std::string_view{})) {}
StageContext::~StageContext() = default;

TickContext& StageContext::tick() {
    return parts->tick;
}

Flow run_stage(const Stage& stage, Game& game, world::World& world, FrameInput& input, Claim& claim) {
    if (!stage.row.step) return Flow::Next;
    StageContext::Parts parts(game, world, input, claim, stage.row.mark);
    return stage.row.step(stage.state ? stage.state(game) : nullptr, parts.tick);
}

void with_stage_services(Game& game, const world::World& world, const std::function<void(Services&)>& use) {
    GameServices services(game, world);
    use(services.services);
}

void update_aim(Game& game, const world::World& world) {
    GameLookBodies bodies(game, world);
    aim_along(game.aim, game.player, held_item(game.items, game.player.mode), view_ray(game.player, world),
              game.avatar.near_wall, bodies, world);
}

void hand_notices(Game& game, const world::World& world) {
    GameHarmReach harm(game);
    GamePlayerDefence defence(game.hands, game.avatar, game.player, game.events, game.clock, game.items,
                              harm);
    NoticeContext context{game.player, game.events, world, defence, game.wait_for_chunks != 0};
    const NoticeHanding hand{game, world, context};
    // A handler may post in turn; its notices wait for the next handing.
    std::vector<Notice> notices = std::exchange(game.events.notices, {});
    for (const Notice& n : notices)
        std::visit(hand, n);
    notices.clear();
    if (game.events.notices.empty()) game.events.notices = std::move(notices);
}

std::vector<std::string_view> notice_takers(const void* kind) {
    std::vector<std::string_view> names;
    for (const NoticeTaker& taker : notice_takers())
        if (taker.handler.kind == kind) names.push_back(taker.system);
    if (game_takes(kind)) names.push_back("game");
    return names;
}

void set_mark_listener(MarkListener* listener) {
    mark_listener = listener;
}

void game_tick(Game& game, world::World& world, FrameInput& input) {
    const std::vector<Stage>& table = stages();
    FrameInput worked = input;
    Instant instant = std::chrono::steady_clock::now();
    hand_notices(game, world);
    // A stage may end the tick or skip straight to the aim, and one may claim the player for a ride
    // or the fall, whose stages then run in place of the walk's.
    static const size_t aim_stage = stage_index("update_aim");
    Claim claim = Claim::None;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!runs_under(table[i].row, claim)) continue;
        const Flow flow = run_stage(table[i], game, world, worked, claim);
        hand_notices(game, world);
        mark_section(instant, table[i].row.mark);
        if (flow == Flow::End) break;
        if (flow == Flow::SkipToAim) i = aim_stage - 1;
    }
    spend_presses(input, worked);
}

}  // namespace mf::game
