// The held energy weapon's motion each tick: the kick decays and its smoothed value follows it,
// faster up than down; the aim eases toward the button; the weapon is raised for its first 0.9 s
// in hand, then only while it is aimed or charging, eased a fifth of the way each tick.
#include <gtest/gtest.h>

#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

TEST(EnergyMotion, TheWeaponRisesInHandThenOnlyWhileAimedOrCharging) {
    struct Case {
        const char* what;
        float equip_time;  // before the tick
        uint8_t aiming;
        uint32_t charging;
        float raise;  // after one tick from 0.5
    };
    const Case cases[] = {
        {"just taken", 0.0f, 0, 0, 0.6f},
        {"still coming up", 0.88f, 0, 0, 0.6f},
        {"in hand long enough", 0.9f, 0, 0, 0.4f},
        {"aimed", 5.0f, 1, 0, 0.6f},
        {"charging", 5.0f, 0, 1, 0.6f},
    };
    for (const Case& c : cases) {
        WeaponsState w;
        w.energy_equip_time = c.equip_time;
        w.energy_aiming = c.aiming;
        w.charging = c.charging;
        w.energy_raise = 0.5f;
        advance_energy_motion(w);
        EXPECT_FLOAT_EQ(w.energy_raise, c.raise) << c.what;
    }
    // Lowered, it sinks toward 0 and stays there.
    WeaponsState w;
    w.energy_equip_time = 2.0f;
    w.energy_raise = 1.0f;
    for (int i = 0; i < 60; ++i)
        advance_energy_motion(w);
    EXPECT_LT(w.energy_raise, 1e-4f);
}

TEST(EnergyMotion, TheKickDecaysAndItsSmoothedValueFollowsFasterUpThanDown) {
    WeaponsState w;
    w.energy_kick = 1.0f;
    w.energy_kick_smooth = 0.1f;
    w.energy_aiming = 1;
    w.energy_aim = 0.5f;
    advance_energy_motion(w);
    EXPECT_FLOAT_EQ(w.energy_kick, 0.82f);
    EXPECT_FLOAT_EQ(w.energy_kick_smooth, 0.1f + (0.82f - 0.1f) * 0.27777779f);
    EXPECT_FLOAT_EQ(w.energy_aim, 0.5f + 0.5f * 0.22f);
    w.energy_kick = 0.5f;
    w.energy_kick_smooth = 0.9f;
    w.energy_aiming = 0;
    advance_energy_motion(w);
    EXPECT_FLOAT_EQ(w.energy_kick_smooth, 0.9f + (0.41f - 0.9f) * 0.083333336f);
    EXPECT_FLOAT_EQ(w.energy_aim, 0.61f - 0.61f * 0.22f);
}

}  // namespace
}  // namespace mf::game
