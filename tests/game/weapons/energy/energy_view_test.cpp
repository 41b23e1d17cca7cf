// Where the energy effects of the frame drawn start: seen from outside, at the energy weapon or
// gadget drawn in the avatar's fist, which is posed only then; else at the weapon's own muzzle.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/core/player.h"
#include "game/records/items/slot.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

TEST(EnergyView, TheEffectsStartInTheFistOnlyForAnEnergyItemSeenFromOutside) {
    const WeaponsState weapons;
    Player player;
    player.position = {3.0f, 10.0f, -2.0f};
    player.yaw = 0.4f;
    player.health = 0.7f;
    const glm::mat4 fist =
        glm::rotate(glm::translate(glm::mat4(1.0f), {5.0f, 11.0f, -4.0f}), 1.1f, glm::vec3(0.0f, 1.0f, 0.0f));
    struct Case {
        const char* what;
        uint8_t camera_mode;
        Slot held;
        bool from_fist;
    };
    const Case cases[] = {
        {"first person, energy weapon", 0, kFirstEnergy, false},
        {"behind, first energy weapon", 1, kFirstEnergy, true},
        {"in front, last gadget", 2, kLastGadget, true},
        {"behind, the item before the energy weapons", 1, kFirstEnergy - 1, false},
        {"behind, the item after the gadgets", 1, kLastGadget + 1, false},
    };
    for (const Case& c : cases) {
        player.camera_mode = c.camera_mode;
        int posed = 0;
        const EnergyVfxView view = energy_vfx_view(weapons, player, 12.5f, c.held, 3.0f, [&] {
            ++posed;
            return fist;
        });
        EXPECT_EQ(posed, c.from_fist ? 1 : 0) << c.what;
        const glm::vec3 muzzle = c.from_fist ? figure_muzzle_point(fist, c.held)
                                             : energy_muzzle_point(weapons, player, c.held, 3.0f);
        EXPECT_LT(glm::distance(view.muzzle, muzzle), 1e-5f) << c.what;
        EXPECT_EQ(view.clock, 12.5f) << c.what;
        EXPECT_EQ(view.held, c.held) << c.what;
        EXPECT_EQ(view.health, 0.7f) << c.what;
    }
}

}  // namespace
}  // namespace mf::game
