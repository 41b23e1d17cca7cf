// Firearms: reload plans and their timings, the gun in hand (rounds, ammunition, rate of fire,
// reloads), shot flight and drop, pellet fall-off, hits on beasts and blocks worn down by their
// toughness, and the ammunition in the pack through a save.
#include "game/weapons/guns/guns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "game/actions/blows/melee.h"
#include "game/avatar/avatar.h"
#include "game/avatar/figure/figure.h"
#include "game/core/glow.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/items/pack.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/held_kinds.h"
#include "game/records/saved/player_record.h"
#include "game/records/text.h"
#include "game/shell.h"
#include "game/snapshot.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/gun_effects.h"
#include "game/weapons/guns/gun_shots.h"
#include "game/weapons/guns/gun_tail.h"
#include "game/weapons/guns/reload.h"
#include "game/weapons/weapons_camera.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/core/block_impact.h"
#include "world/mesh/fixture_instances.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

const GunSpec& gun_named(std::string_view id) {
    for (const GunSpec& g : gun_catalog().guns)
        if (g.id == id) return g;
    ADD_FAILURE() << "no gun " << id;
    return gun_catalog().guns.front();
}

// A shot of `gun` flying north from the middle of the test area's column, `height` above its floor.
Shot northward_shot(const GunSpec& gun, float height) {
    Shot s;
    s.gun = gun.index;
    s.position = {kAreaX + 0.5f, kAreaY + height, kAreaZ + 0.5f};
    s.velocity = {0.0f, 0.0f, -gun.velocity};
    return s;
}

Slot item_of(const GunSpec& g) {
    return static_cast<Slot>(142 + g.index);
}

GunSpec pistol_like(float reload) {
    GunSpec g;
    g.family = "pistol";
    g.hold = GunHold::Pistol;
    g.magazine = 15;
    g.reload = reload;
    g.ammo = "PistolCartridge";
    return g;
}

std::vector<float> event_times(const ReloadPlan& p) {
    std::vector<float> out;
    for (const ReloadEvent& e : p.events)
        out.push_back(e.at);
    return out;
}

TEST(Reload, StylesByFamilyAndMagazine) {
    struct Case {
        std::string_view id;
        ReloadStyle style;
    };
    for (const Case& c : std::initializer_list<Case>{{"service-pistol", ReloadStyle::PistolMagazine},
                                                     {"kalash", ReloadStyle::RifleMagazine},
                                                     {"pump-shotgun", ReloadStyle::PerRound},
                                                     {"coach-gun", ReloadStyle::BreakOpen},
                                                     {"hunting-rifle", ReloadStyle::StripperClip},
                                                     {"rocket-launcher", ReloadStyle::Rocket},
                                                     {"harpoon-gun", ReloadStyle::BreakOpen},
                                                     {"hand-cannon", ReloadStyle::MuzzleLoad},
                                                     {"grenade-revolver", ReloadStyle::Rocket}})
        EXPECT_EQ(gun_reload_style(gun_named(c.id)), c.style) << c.id;
}

TEST(Reload, MagazinePlansFromEmptyAndChambered) {
    const GunSpec g = pistol_like(2.0f);
    ReloadState empty;
    ReloadPlan p = reload_sequence(empty, g);
    EXPECT_FLOAT_EQ(p.duration, 2.0f);
    const std::vector<float> want{0.10f, 0.15f, 0.62f, 0.64f, 0.84f};
    EXPECT_EQ(event_times(p), want);
    EXPECT_EQ(p.events.back().name, "gun_r_slide");
    EXPECT_FLOAT_EQ(p.events.back().pitch, 1.05f);
    EXPECT_EQ(p.events[1].action, ReloadAction::MagazineOut);
    EXPECT_EQ(p.events[3].action, ReloadAction::Load);

    ReloadState chambered;
    chambered.chambered = 1;
    p = reload_sequence(chambered, g);
    EXPECT_FLOAT_EQ(p.duration, 1.56f);
    ASSERT_EQ(p.events.size(), 4u);  // no slide
    const float e = 1.0f / 0.82f;
    EXPECT_NEAR(p.events[0].at, 0.12195f, 1e-5f);
    EXPECT_NEAR(p.events[1].at, 0.18293f, 1e-5f);
    EXPECT_NEAR(p.events[2].at, 0.62f * e, 1e-6f);
    EXPECT_NEAR(p.events[3].at, 0.78049f, 1e-5f);
    ASSERT_GE(p.keys.size(), 2u);
    EXPECT_FLOAT_EQ(p.keys[p.keys.size() - 2].at, 0.92f);
    EXPECT_EQ(p.keys.back().hand, ReloadHand::Grip);
}

TEST(Reload, ClipsShellsAndBeltOrder) {
    const GunSpec& bolt = gun_named("hunting-rifle");
    ReloadState ten;
    ten.rounds = 10;
    ReloadPlan p = reload_sequence(ten, bolt);
    EXPECT_FLOAT_EQ(p.duration, bolt.reload * 1.3f);
    std::vector<float> strippers;
    float out_at = -1.0f;
    for (const ReloadEvent& e : p.events) {
        if (e.name == "gun_r_stripper") strippers.push_back(e.at);
        if (e.action == ReloadAction::MagazineOut) out_at = e.at;
    }
    ASSERT_EQ(strippers.size(), 2u);
    EXPECT_NEAR(strippers[0], 0.3505f, 1e-5f);
    EXPECT_NEAR(strippers[1], 0.6605f, 1e-5f);
    EXPECT_NEAR(out_at, 0.707f, 1e-5f);
    ReloadState none;  // adding nothing still plans one clip
    EXPECT_FLOAT_EQ(reload_sequence(none, bolt).duration, bolt.reload * 1.0f);

    GunSpec single = gun_named("coach-gun");
    single.magazine = 1;
    int inserts = 0;
    for (const ReloadEvent& e : reload_sequence({}, single).events)
        inserts += e.name == "gun_r_shell_insert";
    EXPECT_EQ(inserts, 1);

    GunSpec belt = pistol_like(3.0f);
    belt.family = "lmg";
    p = reload_sequence({}, belt);
    for (size_t i = 0; i + 1 < p.events.size(); ++i)
        if (p.events[i].at == 0.80f) {
            EXPECT_EQ(p.events[i].name, "gun_r_belt_cover");
            EXPECT_EQ(p.events[i + 1].action, ReloadAction::Load);
            break;
        }
}

TEST(Reload, PoseBlendsBetweenKeys) {
    const GunSpec g = pistol_like(1.0f);
    ReloadState r;
    r.duration = 1.0f;
    // Keys at 0.08 (MagazineWell) and 0.16: exactly on a key, halfway and a quarter of the way.
    r.elapsed = 0.08f;
    ReloadPose pose = reload_pose(r, g);
    EXPECT_FLOAT_EQ(pose.blend, 0.0f);
    EXPECT_FLOAT_EQ(pose.pitch, -0.12f);
    EXPECT_EQ(pose.hand_from, ReloadHand::MagazineWell);
    r.elapsed = 0.12f;
    EXPECT_NEAR(reload_pose(r, g).blend, 0.5f, 1e-5f);
    r.elapsed = 0.10f;
    EXPECT_NEAR(reload_pose(r, g).blend, 0.15625f, 1e-5f);
    r.elapsed = 1.0f;
    pose = reload_pose(r, g);
    EXPECT_EQ(pose.hand_from, ReloadHand::Grip);
    EXPECT_EQ(pose.hand_to, ReloadHand::Grip);
}

// The English texts of the gun's chat lines.
struct EnglishLines {
    EnglishLines() {
        set_translator([](std::string_view key) -> std::string {
            if (key == "chat.gun.no_ammo") return "No {ammo}: craft them at a workbench.";
            if (key == "hud.gun.mode.semi") return "Semi";
            if (key == "hud.gun.mode.single") return "Single";
            if (key == "chat.gun.given")
                return "{name} ({family}, {n} rounds, {modes}). Left button: aim, right button: fire, R: "
                       "reload{mode_key}.";
            return std::string(key);
        });
    }
    ~EnglishLines() { set_translator(nullptr); }
};

// A game with the gun in the first bar slot.
struct GunGame {
    EnglishLines english;
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
    explicit GunGame(const GunSpec& gun) { set_pack_slot(g.items, g.player.mode, 0, item_of(gun), 1); }
    void trigger(const GunTrigger& keys) {
        GameWeaponBearer bearer(g);
        update_held_gun(g.weapons, g.player, g.events, bearer, keys);
    }
    void step(bool held, bool pressed, bool reload = false) {
        trigger({true, 0, uint8_t(held), uint8_t(pressed), uint8_t(reload), 0});
        g.clock += kTick;
    }
};

TEST(HeldGun, EmptyGunReloadsFromThePackOrClicksDry) {
    const GunSpec& gun = gun_named("service-pistol");  // 7 rounds, 1.5 s
    GunGame t(gun);
    t.step(false, true);  // first drawn in Normal mode: empty, and no ammunition
    EXPECT_EQ(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun), 0);
    EXPECT_FALSE(t.g.weapons.gun.reload);
    ASSERT_FALSE(t.g.events.chat.empty());
    EXPECT_EQ(t.g.events.chat.back(), "No pistol cartridges: craft them at a workbench.");
    bool dry = false;
    for (const SoundCue& c : t.g.events.sounds)
        dry |= c.name == "gun_dry";
    EXPECT_TRUE(dry);

    const Slot ammo = gun_ammo_item(gun);
    set_pack_slot(t.g.items, t.g.player.mode, 20, ammo, 30);
    t.step(false, true);
    ASSERT_TRUE(t.g.weapons.gun.reload);
    EXPECT_FLOAT_EQ(t.g.weapons.gun.reload->duration, gun.reload);
    // The rounds go in at 0.64 of the reload, and the reload ends at its length.
    const int load_step = int(std::ceil(0.64f * gun.reload / kTick));
    int steps = 1;
    while (t.g.weapons.gun.reload && steps < 1000) {
        if (gun_rounds(t.g.weapons.gun, t.g.player.mode, gun) == 0) EXPECT_LT(steps, load_step + 1);
        t.step(false, false);
        ++steps;
    }
    EXPECT_NEAR(steps, int(std::ceil(gun.reload / kTick)), 1);
    EXPECT_EQ(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun), 7);
    EXPECT_EQ(pack_count(pack_in_use(t.g.items, t.g.player.mode), ammo), 23);

    // Three shots, then a reload keeps the chambered round: 4 + 4 = 8.
    for (int i = 0; i < 3; ++i) {
        t.step(true, true);
        for (int k = 0; k < 30; ++k)
            t.step(false, false);
    }
    EXPECT_EQ(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun), 4);
    EXPECT_EQ(t.g.weapons.gun.shots.size(), 3u);
    t.step(false, false, true);
    ASSERT_TRUE(t.g.weapons.gun.reload);
    EXPECT_FLOAT_EQ(t.g.weapons.gun.reload->duration, gun.reload * 0.78f);
    for (int k = 0; k < 200 && t.g.weapons.gun.reload; ++k)
        t.step(false, false);
    EXPECT_EQ(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun), 8);
    EXPECT_EQ(pack_count(pack_in_use(t.g.items, t.g.player.mode), ammo), 19);
}

// A shot leaves from the eye as the step leaves it: the aim raised in the same step already damps
// the walk bob of the eye the pellets start from.
TEST(HeldGun, AShotStartsFromTheEyeOfTheAimRaisedInItsStep) {
    const GunSpec& gun = gun_named("service-pistol");
    GunGame t(gun);
    set_pack_slot(t.g.items, t.g.player.mode, 20, gun_ammo_item(gun), 30);
    t.step(false, true);  // empty: the trigger starts a reload
    for (int k = 0; k < 400 && t.g.weapons.gun.reload; ++k)
        t.step(false, false);
    ASSERT_GT(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun), 0);
    for (int k = 0; k < 60; ++k)
        t.step(false, false);  // the cooldown and the aim settle
    ASSERT_EQ(t.g.hands.gun_aim, 0.0f);
    t.g.avatar.gait_phase = 0.125f;  // the bob at its height
    t.g.avatar.gait_weight = 1.0f;
    const size_t before = t.g.weapons.gun.shots.size();
    t.trigger({true, 1, 1, 1, 0, 0});  // aim and fire in one step
    ASSERT_EQ(t.g.weapons.gun.shots.size(), before + 1);
    ASSERT_GT(t.g.hands.gun_aim, 0.0f);
    EXPECT_LT(glm::distance(t.g.weapons.gun.shots.back().position, eye_position(t.g)), 1e-5f);
}

// Behind the player the pellets' tracers start at the muzzle of the gun in the hands, which stand
// where the body's pose (here a crouch) puts them.
TEST(HeldGun, AThirdPersonShotLeavesTheMuzzleOfTheGunInTheHands) {
    const GunSpec& gun = gun_named("service-pistol");
    GunGame t(gun);
    set_pack_slot(t.g.items, t.g.player.mode, 20, gun_ammo_item(gun), 30);
    t.step(false, true);
    for (int k = 0; k < 400 && t.g.weapons.gun.reload; ++k)
        t.step(false, false);
    for (int k = 0; k < 60; ++k)
        t.step(false, false);
    t.g.player.camera_mode = 1;
    t.g.player.body_yaw = 0.7f;
    t.g.player.eye_height = 1.2f;  // crouched: the body's pose lowers the hands
    const glm::mat4 body = body_frame_of(t.g.player, t.g.avatar, t.g.clock);
    ASSERT_GT(glm::length(glm::vec3(body[3])), 0.05f);
    const glm::vec3 muzzle =
        held_muzzle_point(t.g.weapons.gun, t.g.player, GameWeaponBearer(t.g).carry(), gun, body);
    const size_t before = t.g.weapons.gun.shots.size();
    t.step(false, true);
    ASSERT_EQ(t.g.weapons.gun.shots.size(), before + 1);
    const Shot& shot = t.g.weapons.gun.shots.back();
    EXPECT_LT(glm::distance(shot.position + shot.muzzle_offset, muzzle), 1e-5f);
}

// The gun in a game's hands stands on the avatar's footing: on a ship's deck feet in the air still
// count as supported, and swimming past half takes the sights down.
TEST(HeldGun, TheGunInAGameStandsOnTheAvatarsFooting) {
    struct Case {
        const char* what;
        bool on_deck;
        float swim;
        bool supported, aiming;
    };
    for (const Case& c :
         {Case{"in the air", false, 0.0f, false, true}, Case{"on a deck", true, 0.0f, true, true},
          Case{"half swimming", false, 0.5f, false, true}, Case{"swimming", false, 0.6f, false, false}}) {
        GunGame t(gun_named("kalash"));
        t.step(false, false);  // drawn
        t.g.player.grounded = 0;
        t.g.avatar.on_deck = c.on_deck;
        t.g.avatar.swim_weight = c.swim;
        t.g.weapons.gun.unsupported_time = 1.0f;
        t.trigger({true, 1, 0, 0, 0, 0});  // the sights raised
        EXPECT_FLOAT_EQ(t.g.weapons.gun.unsupported_time, c.supported ? 0.0f : 1.0f + kTick) << c.what;
        EXPECT_EQ(t.g.weapons.gun.aiming, c.aiming) << c.what;
    }
}

// Each gun's ammunition is the item of its ammunition's name; the pack's count of it is what the
// gun may reload from, over the bar and the bag, and unlimited (none) in Dreamer mode.
TEST(HeldGun, AmmunitionItemsAndThePacksCountOfThem) {
    const std::pair<const char*, Slot> rounds[] = {
        {"PowderShot", 242},   {"PistolCartridge", 243}, {"RifleCartridge", 244},
        {"ShotgunShell", 245}, {"HeavyCartridge", 246},  {"RocketShell", 247},
        {"SignalFlare", 248},  {"SteamCell", 249},       {"NoSuchRound", kEmptyHand},
    };
    for (const auto& [name, slot] : rounds) {
        GunSpec g = pistol_like(1.0f);
        g.ammo = name;
        EXPECT_EQ(gun_ammo_item(g), slot) << name;
    }
    for (const GunSpec& g : gun_catalog().guns) {
        const Slot ammo = gun_ammo_item(g);
        EXPECT_TRUE(ammo >= 242 && ammo <= 249) << g.id << " fires " << g.ammo;
    }
    const GunSpec& gun = gun_named("service-pistol");
    GunGame t(gun);
    EXPECT_EQ(pack_ammo_count(pack_in_use(t.g.items, t.g.player.mode), t.g.player.mode, gun),
              std::optional<uint16_t>(0));
    set_pack_slot(t.g.items, t.g.player.mode, 4, gun_ammo_item(gun), 10);  // bar
    set_pack_slot(t.g.items, t.g.player.mode, 35, gun_ammo_item(gun), 7);  // last of the bag
    set_pack_slot(t.g.items, t.g.player.mode, 20, gun_ammo_item(gun_named("hunting-rifle")),
                  9);  // another round
    EXPECT_EQ(pack_ammo_count(pack_in_use(t.g.items, t.g.player.mode), t.g.player.mode, gun),
              std::optional<uint16_t>(17));
    t.g.player.mode = GameMode::Dreamer;
    set_pack_slot(t.g.items, t.g.player.mode, 4, gun_ammo_item(gun), 10);
    EXPECT_EQ(pack_ammo_count(pack_in_use(t.g.items, t.g.player.mode), t.g.player.mode, gun), std::nullopt);
}

// Through the game's tick, as the keys arrive from the window: R reloads the gun in hand.
TEST(HeldGun, TheReloadKeyReachesTheGunThroughTheTick) {
    GunGame t(gun_named("kalash"));
    gun_chat_command(t.g, item_of(gun_named("kalash")));
    ASSERT_EQ(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun_named("kalash")), 0);
    FrameInput press;
    press.swing_key = 1;
    game_tick(t.g, t.w, press);
    EXPECT_TRUE(t.g.weapons.gun.reload);
}

// The item in hand follows the bar slot once a tick; a change while the old item is still going
// down (under 0.115 s) keeps the item that was going down.
TEST(HeldItem, FollowsTheBarSlotWithItsSwitchTime) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 2, kAreaX + 2, kAreaZ - 2, kAreaZ + 2);
    set_pack_slot(g.items, g.player.mode, 0, item::Sword, 1);
    set_pack_slot(g.items, g.player.mode, 1, item::Torch, 4);
    set_pack_slot(g.items, g.player.mode, 2, item::Planks, 4);
    g.items.held_item = g.items.held_from = item::Sword;
    g.items.held_swap_time = 1.0f;
    track_held_item(g.items, g.player.mode);
    EXPECT_EQ(g.items.held_swap_time, 1.0f);
    g.items.selected = 1;
    track_held_item(g.items, g.player.mode);
    EXPECT_EQ(g.items.held_item, item::Torch);
    EXPECT_EQ(g.items.held_from, item::Sword);
    EXPECT_EQ(g.items.held_swap_time, 0.0f);
    for (int i = 0; i < 6; ++i)
        track_held_item(g.items, g.player.mode);  // 0.1 s: the sword is still going down
    g.items.selected = 2;
    track_held_item(g.items, g.player.mode);
    EXPECT_EQ(g.items.held_item, item::Planks);
    EXPECT_EQ(g.items.held_from, item::Sword);
    for (int i = 0; i < 7; ++i)
        track_held_item(g.items, g.player.mode);  // 0.117 s
    g.items.selected = 0;
    track_held_item(g.items, g.player.mode);
    EXPECT_EQ(g.items.held_from, item::Planks);
    EXPECT_EQ(g.items.held_item, item::Sword);
}

TEST(HeldGun, RateOfFireAndModes) {
    // Automatic fire holds its rate on the 1/60 s grid: 10 s of a held trigger.
    for (std::string_view id : {"kalash", "drum-ppsh", "grease-gun"}) {
        const GunSpec& gun = gun_named(id);
        GunGame t(gun);
        t.g.player.mode = GameMode::Dreamer;
        set_pack_slot(t.g.items, t.g.player.mode, 0, item_of(gun), 1);
        t.g.weapons.gun.rounds[item_of(gun)] = {65000, 0};  // mode 0 is auto for all three
        ASSERT_EQ(gun.modes[0], FireMode::Auto);
        t.step(true, true);
        for (int i = 1; i < 600; ++i)
            t.step(true, false);
        const uint32_t fired = 65000 - gun_rounds(t.g.weapons.gun, t.g.player.mode, gun);
        EXPECT_NEAR(double(fired), 10.0 * gun.rpm / 60.0, 1.0) << id;
    }
    // A burst pistol fires three shots from one press.
    const GunSpec& burst = gun_named("burst-pistol");
    GunGame b(burst);
    b.g.weapons.gun.rounds[item_of(burst)] = {18, 0};
    ASSERT_EQ(burst.modes[0], FireMode::Burst);
    b.step(true, true);
    for (int i = 0; i < 60; ++i)
        b.step(false, false);
    EXPECT_EQ(gun_rounds(b.g.weapons.gun, b.g.player.mode, burst), 15);
    // The mode key walks the modes and names the new one.
    b.trigger({true, 0, 0, 0, 0, 1});
    EXPECT_EQ(b.g.weapons.gun.rounds[item_of(burst)].mode_index, 1);
    EXPECT_TRUE(b.g.events.chat.back().ends_with(": Semi"));
}

// A rotary gun fires only once its barrels are up to speed; they keep turning the drawn barrels
// (the hands' barrel angle) while they run down after the trigger is let go, then stop.
TEST(HeldGun, ARotaryGunSpinsUpBeforeItFiresAndRunsDownAfter) {
    const GunSpec& gun = gun_named("minigun");
    ASSERT_GT(gun.spin_up, 0.0f);
    GunGame t(gun);
    t.g.player.mode = GameMode::Dreamer;
    set_pack_slot(t.g.items, t.g.player.mode, 0, item_of(gun), 1);
    t.g.weapons.gun.rounds[item_of(gun)] = {200, 0};
    const size_t sounds = t.g.events.sounds.size();
    t.step(true, true);
    const auto spin_sounds = [&] {
        return std::count_if(t.g.events.sounds.begin() + std::ptrdiff_t(sounds), t.g.events.sounds.end(),
                             [](const auto& s) { return s.name == "gun_spin"; });
    };
    EXPECT_EQ(spin_sounds(), 1);
    // Spin-up takes 0.6 s: 36 ticks at a sixtieth each, give or take the sum's rounding.
    int ticks = 1;
    while (t.g.weapons.gun.barrel_spin < 1.0f && ticks < 100) {
        EXPECT_TRUE(t.g.weapons.gun.shots.empty()) << "fired at tick " << ticks;
        t.step(true, false);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 36, 1);
    // Each tick turns the barrels by spin × 40 rad/s.
    float angle = t.g.hands.gun_spin;
    EXPECT_NEAR(angle, 0.5f * 40.0f * 0.6f, 0.5f);
    t.step(true, false);
    EXPECT_FALSE(t.g.weapons.gun.shots.empty());
    EXPECT_NEAR(t.g.hands.gun_spin - angle, 40.0f / 60.0f, 1e-4f);
    EXPECT_EQ(spin_sounds(), 1);
    // Let go, the barrels run down over twice the spin-up time and then stand.
    for (int i = 0; i < 60; ++i)
        t.step(false, false);
    EXPECT_GT(t.g.weapons.gun.barrel_spin, 0.0f);
    for (int i = 0; i < 20; ++i)
        t.step(false, false);
    EXPECT_EQ(t.g.weapons.gun.barrel_spin, 0.0f);
    angle = t.g.hands.gun_spin;
    t.step(false, false);
    EXPECT_EQ(t.g.hands.gun_spin, angle);
}

TEST(HeldGun, GunCommandGivesTheGunAndAmmunition) {
    EnglishLines english;
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 2, kAreaX + 2, kAreaZ - 2, kAreaZ + 2);
    struct Case {
        std::string_view id;
        uint16_t rounds;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"rocket-launcher", 6}, {"kalash", 64}, {"hunting-rifle", 15}}) {
        const GunSpec& gun = gun_named(c.id);
        const auto [line, refused] = gun_chat_command(g, item_of(gun));
        EXPECT_FALSE(refused);
        EXPECT_EQ(held_item(g.items, g.player.mode), item_of(gun));
        EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), gun_ammo_item(gun)), c.rounds) << c.id;
        EXPECT_TRUE(line.starts_with(translated_item_name(item_of(gun)) + " (")) << line;
    }
    // A single-mode gun's reply ends with the reload hint; the family text stands in for a missing
    // translation.
    EXPECT_EQ(gun_chat_command(g, item_of(gun_named("rocket-launcher"))).line,
              translated_item_name(item_of(gun_named("rocket-launcher"))) +
                  " (launcher, 1 rounds, Single). Left button: aim, right button: fire, R: reload.");
    EXPECT_TRUE(gun_chat_command(g, item::Log).refused);  // not a firearm
    // Dreamer: only the hand changes.
    set_game_mode(g, GameMode::Dreamer);
    const GunSpec& pistol = gun_named("service-pistol");
    gun_chat_command(g, item_of(pistol));
    EXPECT_EQ(held_item(g.items, g.player.mode), item_of(pistol));
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), gun_ammo_item(pistol)), 0);
}

TEST(Shots, FlightDropsUnderGravityAndExpires) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 2, kAreaX + 2, kAreaZ - 2, kAreaZ + 2);
    for (std::string_view id : {"kalash", "hunting-rifle", "rocket-launcher"}) {
        const GunSpec& gun = gun_named(id);
        Shot s = northward_shot(gun, 40.0f);
        s.damage = gun.damage;
        g.weapons.gun.shots = {s};
        for (int n = 1; n <= 60; ++n)
            testing::run_tick_stage(g, w, "advance_guns");
        ASSERT_EQ(g.weapons.gun.shots.size(), 1u) << id;
        const Shot& f = g.weapons.gun.shots[0];
        // After n steps: vy = -9.8 drop n dt, and the fall is the sum of the steps' vy dt.
        const float dt = kTick;
        EXPECT_NEAR(f.velocity.y, -9.8f * gun.drop * 60 * dt, 1e-3f) << id;
        EXPECT_NEAR(f.position.y - s.position.y, -9.8f * gun.drop * dt * dt * 60 * 61 / 2, 2e-3f) << id;
        EXPECT_NEAR(f.position.z - s.position.z, -gun.velocity * 60 * dt, 0.05f) << id;
        // A plain bullet lives 2.5 s, a rocket 8 s: its age, summed in f32 steps, passes 2.5 at
        // the 151st step and 8 at the 480th.
        int steps = 60;
        while (!g.weapons.gun.shots.empty() && steps < 1000) {
            testing::run_tick_stage(g, w, "advance_guns");
            ++steps;
        }
        EXPECT_EQ(steps, gun.tracer == "rocket" ? 480 : 151) << id;
    }
}

TEST(Shots, PelletDamageFallsOffForShotgunsOnly) {
    const GunSpec& shotgun = gun_named("coach-gun");  // 9 pellets of 6
    const GunSpec& rifle = gun_named("hunting-rifle");
    struct Case {
        float travelled;
        uint16_t shotgun, rifle;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0.0f, 6, 40}, {12.0f, 6, 40}, {27.0f, 3, 40}, {34.5f, 2, 40}, {200.0f, 2, 40}}) {
        EXPECT_EQ(pellet_damage(shotgun, c.travelled), c.shotgun) << c.travelled;
        EXPECT_EQ(pellet_damage(rifle, c.travelled), c.rifle) << c.travelled;
    }
    GunSpec weak = shotgun;
    weak.damage = 1.0f;
    EXPECT_EQ(pellet_damage(weak, 100.0f), 1);  // never below 1
}

TEST(Shots, HitsABeastAndMarksIt) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 20, kAreaZ + 8);
    HostileCreature beast;
    beast.kind = CreatureKind::Rirarod;
    // Between two of the eighths of a 12 m step, where a sample at eighths would pass it by.
    beast.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 9.25f};
    beast.health = 100;
    g.creatures.hostiles.push_back(beast);
    const GunSpec& gun = gun_named("dmr");  // 22 damage
    Shot s = northward_shot(gun, 2.0f);
    g.weapons.gun.shots = {s};
    testing::run_tick_stage(g, w, "advance_guns");
    EXPECT_TRUE(g.weapons.gun.shots.empty());
    EXPECT_EQ(g.creatures.hostiles[0].health, 100 - 22);
    EXPECT_NEAR(g.weapons.gun.hit_marker, 0.22f - kTick, 1e-6f);
}

// Two pellets of one coach-gun blast (6 each at the muzzle) fly the same line through a zombie of
// 6 health and on to one of 20 behind it: the first pellet kills the near one and is counted and
// rewarded at once, so the second, in the same tick, flies past the body and strikes the far one.
TEST(Shots, ALaterPelletFliesPastACreatureAnEarlierOneKilled) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 20, kAreaZ + 8);
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    auto add = [&](uint64_t id, float north, uint16_t health) {
        Creature c = new_creature(id, zombie, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f - north}, 0.0f);
        c.size = 1.0f;
        c.health = health;
        g.creatures.creatures.push_back(c);
    };
    add(21, 2.0f, 6);
    add(22, 4.5f, 20);
    const GunSpec& gun = gun_named("coach-gun");
    g.weapons.gun.shots = {northward_shot(gun, 2.0f), northward_shot(gun, 2.0f)};
    for (int i = 0; i < 10 && !g.weapons.gun.shots.empty(); ++i)
        testing::run_tick_stage(g, w, "advance_guns");
    EXPECT_TRUE(g.weapons.gun.shots.empty());
    EXPECT_EQ(g.creatures.creatures[0].health, 0);
    EXPECT_EQ(g.creatures.creatures[1].health, 20 - 6);
    EXPECT_EQ(g.hands.kills, 1u);
}

// Shots into one block until it breaks: each brings 6 × damage² of wear against its toughness.
TEST(Shots, BlocksWearDownByToughness) {
    struct Case {
        Block block;
        std::string_view gun;
    };
    for (const Case& c : std::initializer_list<Case>{{Block::Dirt, "dmr"},
                                                     {Block::Planks, "service-pistol"},
                                                     {Block::Glass, "service-pistol"},
                                                     {Block::Stone, "hunting-rifle"}}) {
        world::World w = testing::make_test_world();
        Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 8, kAreaZ + 4);
        const world::BlockPos wall{kAreaX, kAreaY + 2, kAreaZ - 5};
        world::put_block(w, wall, c.block, 0);
        GunSpec gun = gun_named(c.gun);
        const float toughness = world::block_impact_props(c.block).toughness;
        const float energy = 6.0f * gun.damage * gun.damage;
        const int expected = int(std::ceil(toughness / energy));
        int shots = 0;
        while (world::block_at(w, wall) == c.block && shots < 500) {
            Shot s = northward_shot(gun, 2.5f);
            g.weapons.gun.shots = {s};
            for (int k = 0; k < 3; ++k)
                testing::run_tick_stage(g, w, "advance_guns");
            ++shots;
            if (world::block_at(w, wall) == c.block) {
                const float worn = g.destruction.damage.at(wall);
                EXPECT_NEAR(worn, energy * shots, 1e-3f * energy * shots);
            }
        }
        EXPECT_EQ(shots, expected) << int(c.block);
        EXPECT_EQ(world::block_at(w, wall), Block::Air);
        EXPECT_FALSE(g.destruction.damage.contains(wall));
    }
}

// A round that bursts on contact below 1.4 m of blast hurts what stands near but carves nothing.
TEST(Shots, SmallBlastsLeaveBlocksWhole) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 8, kAreaZ + 4);
    const world::BlockPos wall{kAreaX, kAreaY + 2, kAreaZ - 5};
    world::put_block(w, wall, Block::Glass, 0);
    HostileCreature beast;
    beast.kind = CreatureKind::Thornhound;
    beast.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 3.5f};  // under the shot
    beast.health = 200;
    g.creatures.hostiles.push_back(beast);
    beast.position.z = kAreaZ - 3.18f;  // a second hound 1.1 from the blast, still inside 1.5 × 0.8
    g.creatures.hostiles.push_back(beast);
    const GunSpec& gun = gun_named("anti-materiel");  // blast 0.8, damage 80
    Shot s = northward_shot(gun, 2.5f);
    g.weapons.gun.shots = {s};
    testing::run_tick_stage(g, w, "advance_guns");
    EXPECT_EQ(world::block_at(w, wall), Block::Glass);
    EXPECT_TRUE(g.destruction.damage.empty());
    // The shot meets the face at the sample 4.6 m on; the blast is 0.3 out from the face. The
    // hound's centre is within 1.5 × 0.8 of it.
    const glm::vec3 B{kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f - 4.6f + 0.3f};
    const float d = glm::length(g.creatures.hostiles[0].position + glm::vec3(0.0f, 0.594f, 0.0f) - B);
    ASSERT_LT(d, 1.2f);
    EXPECT_NEAR(g.creatures.hostiles[0].health, 200 - std::round((1.0f - d / 1.2f) * 80.0f), 2.0f);
    EXPECT_LT(g.creatures.hostiles[1].health, 200);
}

// A beast caught in a blast cries out once: the wound's own hit sound, not a second one.
TEST(Shots, ABeastInABlastSoundsItsHitOnce) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 8, kAreaZ + 4);
    world::put_block(w, {kAreaX, kAreaY + 2, kAreaZ - 5}, Block::Glass, 0);
    HostileCreature beast;
    beast.kind = CreatureKind::Thornhound;
    beast.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 3.5f};
    beast.health = 200;
    g.creatures.hostiles.push_back(beast);
    g.weapons.gun.shots = {northward_shot(gun_named("anti-materiel"), 2.5f)};
    testing::run_tick_stage(g, w, "advance_guns");
    ASSERT_LT(g.creatures.hostiles[0].health, 200);
    const auto hits = std::count_if(g.events.sounds.begin(), g.events.sounds.end(),
                                    [](const SoundCue& c) { return c.name == "sword_hit_flesh"; });
    EXPECT_EQ(hits, 1);
}

// A blast hurts the species creatures within 1.5 × its radius by 0.3 to 1 of the gun's damage,
// falling with the distance of their centres, and none beyond; each is pushed away from the blast.
TEST(Shots, ABlastHurtsCreaturesByTheirDistance) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 8, kAreaZ + 4);
    const world::BlockPos wall{kAreaX, kAreaY + 2, kAreaZ - 5};
    world::put_block(w, wall, Block::Glass, 0);
    const GunSpec& gun = gun_named("anti-materiel");  // blast 0.8, damage 80: reach 1.2
    // Where the shot below bursts (see SmallBlastsLeaveBlocksWhole).
    const glm::vec3 B{kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f - 4.6f + 0.3f};
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    struct Case {
        float distance;  // of the centre, beside the shot's line
        uint16_t hurt;   // round((0.3 + 0.7 (1 - d / 1.2)) × 80)
    };
    const Case cases[] = {{0.5f, 57}, {0.8f, 43}, {1.1f, 29}, {1.25f, 0}};
    uint64_t id = 300;
    for (const Case& c : cases) {
        Creature body = new_creature(id++, zombie, glm::vec3(0.0f), 0.0f);
        body.size = 1.0f;
        body.health = 200;
        ASSERT_LT(species_of(zombie).half, c.distance - 0.05f) << "the shot's line must pass by the body";
        const glm::vec3 centre_above_feet = creature_centre(body) - body.position;
        body.position = B + glm::vec3(c.distance, 0.0f, 0.0f) - centre_above_feet;
        body.home = body.goal = body.position;
        g.creatures.creatures.push_back(body);
    }
    Shot s = northward_shot(gun, 2.5f);
    g.weapons.gun.shots = {s};
    testing::run_tick_stage(g, w, "advance_guns");
    ASSERT_TRUE(g.weapons.gun.shots.empty());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Creature& body = g.creatures.creatures[i];
        SCOPED_TRACE(cases[i].distance);
        EXPECT_NEAR(200 - body.health, cases[i].hurt, 1.0f);
        if (cases[i].hurt == 0) continue;
        EXPECT_GT(body.push.x, std::abs(body.push.z)) << "away from the blast";
    }
}

// A blast within its radius of the player's middle hurts the player in the Normal mode by
// min(damage / 40, 1.5) × 0.45, falling to nothing at the radius; the Dreamer takes nothing.
TEST(Shots, ABlastHurtsThePlayerNearItInTheNormalMode) {
    const GunSpec& gun = gun_named("anti-materiel");  // blast 0.8, damage 80: 1.5 × 0.45 at the centre
    struct Case {
        float distance;  // of the player's middle, beside the shot's line
        GameMode mode;
        float hurt;  // before the difficulty's scale
    };
    const Case cases[] = {
        {0.2f, GameMode::Normal, 1.5f * 0.75f * 0.45f},
        {0.6f, GameMode::Normal, 1.5f * 0.25f * 0.45f},
        {0.9f, GameMode::Normal, 0.0f},
        {0.2f, GameMode::Dreamer, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << (c.mode == GameMode::Dreamer ? " Dreamer" : ""));
        world::World w = testing::make_test_world();
        Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 8, kAreaZ + 4);
        world::put_block(w, {kAreaX, kAreaY + 2, kAreaZ - 5}, Block::Glass, 0);
        // Where the shot below bursts (see SmallBlastsLeaveBlocksWhole).
        const glm::vec3 B{kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f - 4.6f + 0.3f};
        g.player.mode = c.mode;
        g.player.position = B + glm::vec3(c.distance, -0.9f, 0.0f);
        g.player.velocity = glm::vec3(0.0f);
        const float before = g.player.health;
        Shot s = northward_shot(gun, 2.5f);
        g.weapons.gun.shots = {s};
        testing::run_tick_stage(g, w, "advance_guns");
        ASSERT_TRUE(g.weapons.gun.shots.empty());
        EXPECT_NEAR(before - g.player.health, c.hurt * world::player_damage_scale(), 0.01f);
    }
}

TEST(Shots, WaterStopsBulletsButNotRockets) {
    for (std::string_view id : {"kalash", "rocket-launcher"}) {
        world::World w = testing::make_test_world();
        Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 12, kAreaZ + 4);
        fill(w, kAreaX, kAreaX, kAreaY + 1, kAreaY + 3, kAreaZ - 3, kAreaZ - 3, Block::Water);
        fill(w, kAreaX - 1, kAreaX + 1, kAreaY + 1, kAreaY + 4, kAreaZ - 8, kAreaZ - 8, Block::Stone);
        const GunSpec& gun = gun_named(id);
        Shot s;
        s.gun = gun.index;
        s.position = {kAreaX + 0.5f, kAreaY + 2.5f, kAreaZ + 0.5f};
        s.velocity = {0.0f, 0.0f, -30.0f};
        g.weapons.gun.shots = {s};
        for (int k = 0; k < 30 && !g.weapons.gun.shots.empty(); ++k)
            testing::run_tick_stage(g, w, "advance_guns");
        EXPECT_TRUE(g.weapons.gun.shots.empty());
        bool splash = false, boom = false;
        for (const SoundCue& c : g.events.sounds) {
            splash |= c.name == "item_land_splash";
            boom |= c.name == "gun_explosion";
        }
        EXPECT_EQ(splash, gun.blast <= 0.0f) << id;
        EXPECT_EQ(boom, gun.blast > 0.0f) << id;
        if (boom) EXPECT_NE(world::block_at(w, {kAreaX, kAreaY + 2, kAreaZ - 8}), Block::Stone);
    }
}

TEST(HeldGun, AmmunitionInThePackAndTheMagazineSurvivesASave) {
    const GunSpec& gun = gun_named("kalash");  // 30 rounds
    GunGame t(gun);
    const Slot ammo = gun_ammo_item(gun);
    set_pack_slot(t.g.items, t.g.player.mode, 10, ammo, 50);
    t.step(false, false, true);
    for (int k = 0; k < 300 && t.g.weapons.gun.reload; ++k)
        t.step(false, false);
    ASSERT_EQ(gun_rounds(t.g.weapons.gun, t.g.player.mode, gun), 30);
    ASSERT_EQ(pack_count(pack_in_use(t.g.items, t.g.player.mode), ammo), 20);
    const auto text = saved::game_save_to_text(snapshot_player(t.g));
    Game fresh;
    restore_game(fresh, saved::game_save_from_text(text).value(), t.w);
    // The magazine's 30 rounds come back in the pack beside the 20, and the gun comes back empty.
    EXPECT_EQ(pack_count(pack_in_use(fresh.items, fresh.player.mode), ammo), 50);
    EXPECT_EQ(gun_rounds(fresh.weapons.gun, fresh.player.mode, gun), 0);
    EXPECT_EQ(pack_count(pack_in_use(fresh.items, fresh.player.mode), item_of(gun)), 1);
}

TEST(Arsenal, RowsAndTheSwingTheyShape) {
    // The rows given whole, and the melee terms they give the swing.
    struct Case {
        Slot item;
        uint16_t damage;
        float reach, stagger, length, fist;
    };
    for (const Case& c : std::initializer_list<Case>{{item::ArmingSword, 18, 2.13f, 0.22f, 0.96f, 0.1208f},
                                                     {item::Greatsword, 28, 2.75f, 0.45f, 1.6f, 0.1344f},
                                                     {item::Halberd, 26, 3.81f, 0.38f, 2.16f, 0.2546f},
                                                     {item::InfantryPike, 26, 4.33f, 0.2f, 4.04f, 0.146f},
                                                     {item::Buckler, 7, 2.0f, 0.6f, 0.32f, 0.5f}}) {
        const ArsenalWeapon* w = arsenal_weapon(c.item);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->damage, c.damage) << w->name;
        EXPECT_FLOAT_EQ(w->reach, c.reach) << w->name;
        EXPECT_FLOAT_EQ(w->stagger, c.stagger) << w->name;
        EXPECT_FLOAT_EQ(w->length, c.length) << w->name;
        EXPECT_FLOAT_EQ(w->fist, c.fist) << w->name;
        const WeaponTerms t = weapon_terms(c.item);
        EXPECT_FLOAT_EQ(t.damage, c.damage / 18.0f) << w->name;
        EXPECT_FLOAT_EQ(t.reach, c.reach - (w->rig == Rig::Spear ? 2.73f : 2.25f)) << w->name;
        EXPECT_FLOAT_EQ(t.stagger, c.stagger) << w->name;
    }
    EXPECT_EQ(arsenal_weapon(item::ArmingSword)->id, "arming-sword");
    EXPECT_EQ(arsenal_weapon(item::BecDeCorbin)->id, "bec-de-corbin");
    EXPECT_EQ(arsenal_weapon(item::Goedendag)->damage_type, DamageType::Pierce);
    EXPECT_EQ(arsenal_weapon(item::Trident)->thrown, 24);
    EXPECT_EQ(arsenal_weapon(item::TowerShield)->block, 0.98f);
    EXPECT_EQ(arsenal_weapon(item::TowerShield)->weight, Weight::Heavy);
    EXPECT_EQ(arsenal_weapon(item::Spatha)->loot.size(), 2u);
    size_t with_loot = 0;
    for (const ArsenalWeapon& w : arsenal_weapons()) {
        with_loot += !w.loot.empty();
        if (!w.recipe) EXPECT_FALSE(w.loot.empty()) << w.name;  // found only as loot
    }
    EXPECT_EQ(with_loot, 66u);
}

TEST(Arsenal, FaultyDocumentsAreRefused) {
    const std::string good =
        R"({"weapons":[{"slot":"Dirk","id":"dirk","name":"Highland dirk","class":"dagger","rig":"sword",)"
        R"("style":"quick","damage":13,"reach":1.61,"speed":1.338,"stamina":0.634,"stagger":0.12,)"
        R"("damage_type":"pierce","can_sever":false,"weight":"light","length":0.42,"fist":0.1786,)"
        R"("kind":"upright","recipe":null}]})";
    ASSERT_TRUE(read_arsenal_catalog(good));
    EXPECT_TRUE(read_arsenal_catalog(good)->weapons[0].loot.empty());
    auto with = [&](std::string_view from, std::string_view to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    for (const std::string& bad : {with("\"damage\":13", "\"damage\":13.5"),       // a fraction
                                   with("\"rig\":\"sword\"", "\"rig\":\"whip\""),  // outside the names
                                   with("\"kind\"", "\"kind\":\"x\",\"kind\""),    // a key twice
                                   with("\"slot\":\"Dirk\"", "\"slot\":\"Nothing\""),
                                   with("\"fist\":0.1786,", "")})  // a required key missing
        EXPECT_FALSE(read_arsenal_catalog(bad)) << bad;
}

TEST(Bow, DrawLoosesArrowsByTheDraw) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 30, kAreaZ + 4);
    set_pack_slot(g.items, g.player.mode, 0, item::Bow, 1);
    set_pack_slot(g.items, g.player.mode, 5, item::Arrow, 3);
    g.player.pitch = 0.0f;
    GameWeaponBearer bearer(g);
    auto draw_for = [&](int steps) {
        update_bow(g.weapons, g.events, g.player, bearer, true);
        for (int i = 0; i < steps; ++i)
            update_bow(g.weapons, g.events, g.player, bearer, true);
        update_bow(g.weapons, g.events, g.player, bearer, false);
    };
    draw_for(30);  // v = 0.5
    ASSERT_EQ(g.weapons.arrows.size(), 1u);
    EXPECT_NEAR(glm::length(g.weapons.arrows[0].velocity), 30.0f, 1e-3f);
    EXPECT_EQ(g.weapons.arrows[0].damage, 7);
    draw_for(90);  // a full draw
    EXPECT_NEAR(glm::length(g.weapons.arrows[1].velocity), 48.0f, 1e-3f);
    EXPECT_EQ(g.weapons.arrows[1].damage, 18);
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::Arrow), 1);
    draw_for(5);  // below 0.12: nothing loosed, nothing taken
    EXPECT_EQ(g.weapons.arrows.size(), 2u);
    EXPECT_EQ(pack_count(pack_in_use(g.items, g.player.mode), item::Arrow), 1);
    // A crossbow's power: speed by its root, damage by itself.
    set_pack_slot(g.items, g.player.mode, 0, item::Crossbow, 1);
    const float steps = std::ceil(1.52f * 60.0f);
    draw_for(int(steps));
    EXPECT_NEAR(glm::length(g.weapons.arrows[2].velocity), 48.0f * std::sqrt(1.62f), 1e-2f);
    EXPECT_EQ(g.weapons.arrows[2].damage, 29);
    // No arrows left: no draw starts.
    draw_for(60);
    EXPECT_EQ(g.weapons.arrows.size(), 3u);
}

TEST(Bow, ArrowsHitBeastsAndStickInWalls) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 30, kAreaZ + 4);
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 12, kAreaZ - 12, Block::Planks);
    HostileCreature beast;
    beast.kind = CreatureKind::Thornhound;
    beast.position = {kAreaX + 2.5f, kAreaY + 1.0f, kAreaZ - 6.5f};
    beast.health = 50;
    g.creatures.hostiles.push_back(beast);
    auto loose = [&](float x) {
        ShotArrow a;
        a.position = {x, kAreaY + 1.5f, kAreaZ + 0.5f};
        a.velocity = {0.0f, 2.0f, -40.0f};
        a.damage = 12;
        g.weapons.arrows.push_back(a);
    };
    loose(kAreaX + 2.5f);  // into the beast
    loose(kAreaX + 0.5f);  // into the wall
    for (int i = 0; i < 40; ++i)
        testing::run_tick_stage(g, w, "advance_archery");
    EXPECT_EQ(g.creatures.hostiles[0].health, 50 - 12);
    ASSERT_EQ(g.weapons.arrows.size(), 1u);
    EXPECT_EQ(g.weapons.arrows[0].stuck, 1);
    EXPECT_NEAR(g.weapons.arrows[0].position.z, kAreaZ - 11.0f, 0.7f);
    // Its block mined away, the arrow falls out as an item to pick up.
    fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 1, kAreaY + 4, kAreaZ - 12, kAreaZ - 12, Block::Air);
    testing::run_tick_stage(g, w, "advance_archery");
    EXPECT_TRUE(g.weapons.arrows.empty());
    ASSERT_FALSE(g.hands.loose_blocks.empty());
    EXPECT_EQ(g.hands.loose_blocks.back().item, item::Arrow);
}

// Two arrows stuck in the floor at the player's feet, and a pack with room for one more arrow: the
// first is picked up, and the pack it filled refuses the second within the same stage.
TEST(Bow, AStuckArrowWaitsWhenTheArrowBeforeItFilledThePack) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 4, kAreaZ + 4);
    set_pack_slot(g.items, g.player.mode, 0, item::Arrow, 63);
    for (uint32_t s = 1; s < kPackSlots; ++s)
        set_pack_slot(g.items, g.player.mode, s, item::Stone, 64);
    for (float x : {0.3f, -0.3f}) {
        ShotArrow a;
        a.position = g.player.position + glm::vec3(x, -0.05f, 0.0f);  // in the floor block
        a.velocity = {0.0f, -30.0f, 0.0f};
        a.stuck = 1;
        a.age = 1.0f;
        g.weapons.arrows.push_back(a);
    }
    testing::run_tick_stage(g, w, "advance_archery");
    EXPECT_EQ(pack_stock(g.items, g.player.mode, item::Arrow), 64u);
    ASSERT_EQ(g.weapons.arrows.size(), 1u);
    EXPECT_FLOAT_EQ(g.weapons.arrows[0].position.x, g.player.position.x - 0.3f);
    EXPECT_EQ(g.weapons.arrows[0].stuck, 1);
}

// An arrow whose one step passes a beast and a species creature strikes the one it meets first,
// and only that one, whichever of the two lists it comes from.
TEST(Bow, AnArrowStrikesTheNearerOfABeastAndACreatureOnItsStep) {
    const uint16_t zombie = *builtin_kind_of_key("zombie");
    struct Case {
        const char* what;
        float beast_at, creature_at;  // along the step's 2 m, from where the arrow starts
        bool beast_struck;
    };
    const Case cases[] = {
        {"the beast first", 0.6f, 1.4f, true},
        {"the creature first", 1.4f, 0.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::World w = testing::make_test_world();
        Game g = testing::player_on_floor(w, kAreaX - 4, kAreaX + 4, kAreaZ - 30, kAreaZ + 4);
        const float x = kAreaX + 0.5f, z0 = kAreaZ - 6.0f;
        HostileCreature beast;
        beast.kind = CreatureKind::Thornhound;
        beast.position = {x, kAreaY + 1.0f, z0 - c.beast_at};
        beast.health = 50;
        g.creatures.hostiles.push_back(beast);
        Creature body = new_creature(61, zombie, {x, kAreaY + 1.0f, z0 - c.creature_at}, 0.0f);
        body.size = 1.0f;
        body.health = 50;
        g.creatures.creatures.push_back(body);
        ShotArrow a;
        a.position = {x, kAreaY + 1.5f, z0};
        a.velocity = {0.0f, 0.0f, -120.0f};  // 2 m a step: both bodies lie on the first one
        a.damage = 12;
        g.weapons.arrows.push_back(a);
        testing::run_tick_stage(g, w, "advance_archery");
        EXPECT_TRUE(g.weapons.arrows.empty());
        EXPECT_EQ(g.creatures.hostiles[0].health, c.beast_struck ? 50 - 12 : 50);
        EXPECT_EQ(g.creatures.creatures[0].health, c.beast_struck ? 50 : 50 - 12);
    }
}

TEST(Camera, AimedGunAndScannerNarrowTheView) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 2, kAreaX + 2, kAreaZ - 2, kAreaZ + 2);
    const GunSpec& scoped = gun_named("hunting-rifle");
    set_pack_slot(g.items, g.player.mode, 0, item_of(scoped), 1);
    // The view of a 1.2 field through the item in hand.
    const auto fov = [&g] {
        const Slot held = held_item(g.items, g.player.mode);
        return zoomed_fov(g.weapons, held, gun_zoom_scale(g.player, held, g.hands.gun_aim), 1.2f);
    };
    g.hands.gun_aim = 1.0f;
    EXPECT_NEAR(fov(), 1.2f / std::max(scoped.zoom, 1.0f), 1e-6f);
    g.hands.gun_aim = 0.0f;
    EXPECT_FLOAT_EQ(fov(), 1.2f);
    set_pack_slot(g.items, g.player.mode, 0, item::Scanner, 1);
    g.weapons.energy_aim = 1.0f;
    EXPECT_NEAR(fov(), 0.3f, 1e-6f);
    set_pack_slot(g.items, g.player.mode, 0, item::Drone, 1);
    EXPECT_FLOAT_EQ(fov(), 1.2f);
    set_pack_slot(g.items, g.player.mode, 0, 374 + 33, 1);  // a rail rifle, zoom 0.383
    EXPECT_NEAR(fov(), 1.2f * 0.383f, 1e-6f);
    g.weapons.energy_aim = 0.0f;
    // Aiming a gun steadies the walk bob; a climb dips the eye.
    set_pack_slot(g.items, g.player.mode, 0, item_of(scoped), 1);
    g.avatar.gait_phase = 0.125f;
    g.avatar.gait_weight = 1.0f;
    g.player.grounded = 1;
    const float base = g.player.position.y + g.player.eye_height;
    EXPECT_NEAR(eye_position(g).y - base, 0.023f * 0.3f, 1e-5f);
    g.hands.gun_aim = 1.0f;
    EXPECT_NEAR(eye_position(g).y, base, 1e-5f);
    ClimbPlan climb;
    climb.end.y = 1.6f;
    climb.time = 0.245f;
    g.avatar.climb = climb;
    EXPECT_NEAR(eye_position(g).y, base - 0.19f, 1e-5f);
}

TEST(Energy, CatalogueRowsByTheRule) {
    const EnergyCatalog& cat = energy_catalog();
    ASSERT_EQ(cat.weapons.size(), 100u);
    ASSERT_EQ(cat.gadgets.size(), 11u);
    const EnergyWeapon& lumen = energy_weapon(374);
    EXPECT_EQ(lumen.id, "ew-001-lumen-beam");
    EXPECT_EQ(lumen.family, EnergyFamily::Beam);
    EXPECT_EQ(lumen.rgb, (std::array<float, 3>{1.0f, 0.0212f, 0.0212f}));
    EXPECT_FLOAT_EQ(lumen.damage, 10.5f);
    EXPECT_FLOAT_EQ(lumen.zoom, 0.8f);
    EXPECT_EQ(lumen.units, 6.0f);
    const EnergyWeapon& prism = energy_weapon(378);
    EXPECT_FLOAT_EQ(prism.width, 0.08f);
    EXPECT_FLOAT_EQ(prism.damage, 28.2f);
    EXPECT_FLOAT_EQ(prism.range, 57.6f);
    EXPECT_EQ(prism.effect, EnergyEffect::Melt);
    EXPECT_EQ(prism.chain, 1);
    const EnergyWeapon& hammerfall = energy_weapon(374 + 59);
    EXPECT_FLOAT_EQ(hammerfall.charge, 1.5f);
    EXPECT_EQ(hammerfall.effect, EnergyEffect::Blast);
    const EnergyWeapon& torrent = energy_weapon(473);
    EXPECT_EQ(torrent.name, "Torrent Flak Cannon Mk II");
    EXPECT_EQ(torrent.pellets, 10);
    EXPECT_EQ(torrent.chain, 2);
    EXPECT_FLOAT_EQ(energy_weapon(374 + 33).zoom, 0.383f);  // a rail rifle
    EXPECT_EQ(gadget_spec(10).id, "gadget-drone");
    EXPECT_EQ(energy_item_name(item::Scanner), "Scanner binoculars");
    // A family outside the list and a key given twice are refused.
    const std::string row =
        R"({"weapons":[{"index":0,"slot":"Energy001","id":"a","name":"A","family":"beam","class":"pistol",)"
        R"("tier":1,"rgb":[1,0,0],"width":0.04,"glow":1,"damage":10.5,"rate":0,"heat":0.34,"cool":0.42,)"
        R"("range":36,"speed":0,"spread":0.004,"pellets":1,"charge":0,"splash":0,"chain":0,"effect":"scorch",)"
        R"("sound":"energy_beam","pitch":1.133,"reticle":0,"zoom":0.8,"units":6,"colour":"crimson"}],"gadgets":[]})";
    ASSERT_TRUE(read_energy_catalog(row));
    std::string bad = row;
    bad.replace(bad.find("\"beam\""), 6, "\"laser\"");
    EXPECT_FALSE(read_energy_catalog(bad));
    bad = row;
    bad.replace(bad.find("\"units\""), 7, "\"zoom\":1,\"units\"");
    EXPECT_FALSE(read_energy_catalog(bad));
}

TEST(Energy, TheMuzzleFollowsTheViewTheAimAndTheKick) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 2, kAreaX + 2, kAreaZ - 2, kAreaZ + 2);
    g.avatar.speed = 0.0f;
    // The baked models give their muzzles; anything else takes the front of a box model.
    EXPECT_EQ(energy_muzzle_offset(kFirstEnergy), glm::vec3(0.0f, 0.1763f, -0.2782f));
    EXPECT_EQ(energy_muzzle_offset(kFirstEnergy + 30), glm::vec3(0.0f, 0.1631f, -0.2827f));
    EXPECT_EQ(energy_muzzle_offset(item::Drone), glm::vec3(0.0f, 0.0565f, -0.18f));
    EXPECT_EQ(energy_muzzle_offset(item::Sword), glm::vec3(0.0f, 0.1f, -0.272f));
    const float my = 0.0565f;  // the drone's muzzle

    // The view model's scale at the base field of view (68°).
    const float k = std::tan(34.0f * base::kPi / 180.0f) / 0.46630767f;
    const float theta = 0.14f;
    struct Case {
        const char* what;
        uint8_t camera;
        float yaw, pitch, aim, kick, speed;
        glm::vec3 from_eye;  // for the first person; from the feet for the third
    };
    const float m = -0.18f;
    const Case cases[] = {
        {"lowered", 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0.2f, -0.26f + my * k, -0.34f + m}},
        {"raised", 0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, {0.0f, -0.11f * k + my * k, -0.3f + m}},
        {"kicked",
         0,
         0.0f,
         0.0f,
         1.0f,
         1.0f,
         0.0f,
         {0.0f, -0.11f * k + my * k * std::cos(theta) - m * std::sin(theta),
          -0.3f + 0.05f + my * k * std::sin(theta) + m * std::cos(theta)}},
        {"turned a quarter", 0, base::kHalfPi, 0.0f, 0.0f, 0.0f, 0.0f, {0.34f - m, -0.26f + my * k, 0.2f}},
        // Running at 12.8 m/s widens the view by 7°, and the weapon with it.
        {"running",
         0,
         0.0f,
         0.0f,
         0.0f,
         0.0f,
         12.8f,
         {0.2f, -0.26f + my * std::tan(37.5f * base::kPi / 180.0f) / 0.46630767f, -0.34f + m}},
        {"third person, level", 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0.2f, 1.38f + my, -(0.62f - m)}},
        {"third person, looking down",
         1,
         0.0f,
         -base::kHalfPi,
         0.0f,
         0.0f,
         0.0f,
         {0.2f, 1.38f + my - (0.62f - m), 0.0f}},
    };
    set_pack_slot(g.items, g.player.mode, 0, item::Drone, 1);
    for (const Case& c : cases) {
        g.player.camera_mode = c.camera;
        g.player.yaw = c.yaw;
        g.player.pitch = c.pitch;
        g.avatar.speed = c.speed;
        g.weapons.energy_aim = c.aim;
        g.weapons.energy_kick = c.kick;
        const glm::vec3 base = c.camera == 0 ? view_bob_offset(g.player) : g.player.position;
        const glm::vec3 got =
            energy_muzzle_point(g.weapons, g.player, held_item(g.items, g.player.mode), g.avatar.speed) -
            base;
        // The feet stand far from the origin: floats there hold about a thousandth.
        EXPECT_NEAR(glm::length(got - c.from_eye), 0.0f, 1e-3f)
            << c.what << ": " << got.x << ", " << got.y << ", " << got.z;
    }
}

TEST(GunTail, SurroundingsByTheirBlocks) {
    world::World w = testing::make_test_world();
    const glm::vec3 eye{kAreaX + 0.5f, kAreaY + 1.6f, kAreaZ + 0.5f};
    EXPECT_EQ(classify_gun_tail(w, eye), TailClass::Field);
    // Planks around: a town, and a plank roof is no cave.
    fill(w, kAreaX - 7, kAreaX + 7, kAreaY + 8, kAreaY + 8, kAreaZ - 7, kAreaZ + 7, Block::Planks);
    fill(w, kAreaX + 3, kAreaX + 3, kAreaY + 1, kAreaY + 4, kAreaZ - 3, kAreaZ + 3, Block::Planks);
    EXPECT_EQ(classify_gun_tail(w, eye), TailClass::Town);
    // Stone overhead and all around: a cave.
    fill(w, kAreaX - 13, kAreaX + 13, kAreaY + 1, kAreaY + 4, kAreaZ - 13, kAreaZ + 13, Block::Stone);
    fill(w, kAreaX - 13, kAreaX + 13, kAreaY + 8, kAreaY + 8, kAreaZ - 13, kAreaZ + 13, Block::Stone);
    EXPECT_EQ(classify_gun_tail(w, eye), TailClass::Cave);
}

// A shot lights the muzzle (the brightest shot of a tick wins); the next gun stage takes the light,
// which shines as a lamp of the frame for a moment and then goes out.
TEST(MuzzleLight, AShotLightsItTheGunStageTakesItAndItGoesOut) {
    const GunSpec& gun = gun_named("service-pistol");
    GunGame t(gun);
    set_pack_slot(t.g.items, t.g.player.mode, 20, gun_ammo_item(gun), 30);
    t.step(false, true);
    for (int k = 0; k < 400 && t.g.weapons.gun.reload; ++k)
        t.step(false, false);
    for (int k = 0; k < 60; ++k)
        t.step(false, false);
    ASSERT_FALSE(t.g.weapons.muzzle_light);
    const size_t before = t.g.weapons.gun.shots.size();
    t.step(false, true);
    ASSERT_EQ(t.g.weapons.gun.shots.size(), before + 1);
    ASSERT_TRUE(t.g.weapons.muzzle_light);
    const MuzzleLight lit = *t.g.weapons.muzzle_light;
    EXPECT_FLOAT_EQ(lit.strength, std::min(0.35f * gun_loudness(gun) + 0.25f, 0.8f));
    EXPECT_EQ(lit.kind, kPowderLamp);
    const Shot& shot = t.g.weapons.gun.shots.back();
    EXPECT_LT(glm::distance(lit.position, shot.position + shot.muzzle_offset), 1e-4f);

    const auto lamps = [&] {
        std::vector<models::PosedPart> parts;
        std::vector<world::ShapeInstance> instances;
        const EnergyVfxView view =
            energy_vfx_view(t.g.weapons, t.g.player, t.g.clock, held_item(t.g.items, t.g.player.mode),
                            t.g.avatar.speed, [&] { return fist_item_frame(t.g); });
        energy_parts(t.g.weapons, view, parts, instances);
        std::vector<world::InstanceLight> out;
        for (const world::ShapeInstance& i : instances)
            if (const world::InstanceLight l = world::instance_light(i); l.kind != 0) out.push_back(l);
        return out;
    };
    EXPECT_TRUE(lamps().empty()) << "lit, not yet taken";
    testing::run_tick_stage(t.g, t.w, "advance_guns");
    EXPECT_FALSE(t.g.weapons.muzzle_light);
    auto shining = lamps();
    ASSERT_EQ(shining.size(), 1u);
    EXPECT_EQ(shining[0].kind, kPowderLamp);
    EXPECT_LT(glm::distance(shining[0].position, lit.position), 1e-4f);
    int ticks = 0;
    while (!lamps().empty() && ticks < 60) {
        testing::run_tick_stage(t.g, t.w, "advance_guns");
        ++ticks;
    }
    EXPECT_EQ(ticks, 3);  // out once it has shone 0.05 s

    // Within one tick the brightest light wins; a silent or unknown loudness lights nothing.
    WeaponsState w;
    const struct {
        float loudness;
        float strength;
    } steps[] = {{1.2f, 0.67f}, {0.2f, 0.67f}, {3.0f, 0.8f}, {NAN, 0.8f}};
    for (const auto& c : steps) {
        light_muzzle(w, glm::vec3(c.loudness), c.loudness, kPowderLamp);
        ASSERT_TRUE(w.muzzle_light);
        EXPECT_FLOAT_EQ(w.muzzle_light->strength, c.strength) << c.loudness;
    }
    EXPECT_EQ(w.muzzle_light->position, glm::vec3(3.0f));
    WeaponsState quiet;
    light_muzzle(quiet, glm::vec3(0.0f), -1.0f, kPowderLamp);
    EXPECT_FALSE(quiet.muzzle_light);

    // An energy shot lights it in the weapon's own colour, unless a brighter one is lit.
    const EnergyWeapon& weapon = energy_catalog().weapons.front();
    WeaponsState e;
    energy_shot_feedback(e, t.g.events, t.g.player, kFirstEnergy, 0.0f, 1.0f, weapon, 0.55f);
    ASSERT_TRUE(e.muzzle_light);
    EXPECT_FLOAT_EQ(e.muzzle_light->strength, 0.35f * 0.55f + 0.25f);
    EXPECT_EQ(e.muzzle_light->kind, lamp_kind_for_colour(weapon.rgb[0], weapon.rgb[1], weapon.rgb[2]));
    light_muzzle(e, glm::vec3(9.0f), 2.0f, kPowderLamp);
    energy_shot_feedback(e, t.g.events, t.g.player, kFirstEnergy, 0.0f, 1.0f, weapon, 0.55f);
    EXPECT_EQ(e.muzzle_light->kind, kPowderLamp);
}

}  // namespace
}  // namespace mf::game
