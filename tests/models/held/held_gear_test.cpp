#include "models/held/held_gear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "base/num.h"
#include "models/animated.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

glm::vec3 centre(const PosedPart& p) {
    return glm::vec3(p.model[3]);
}
glm::vec3 size(const PosedPart& p) {
    return {glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])),
            glm::length(glm::vec3(p.model[2]))};
}

GunLook rifle() {
    GunLook g;
    g.id = "kalash";
    g.family = "rifle";
    g.ammo = "RifleCartridge";
    g.hold = GunHold::Rifle;
    g.length = 0.9f;
    g.grip_along = 0.6f;
    g.index = 1;
    g.magazine = 30;
    return g;
}

TEST(GunModel, BoxGunLayoutFollowsTheHoldGeometry) {
    const GunLook g = rifle();
    std::vector<PosedPart> parts;
    draw_gun_model(g, glm::mat4(1.0f), 0.0f, parts);
    // Barrel, fore-end, receiver, grip, trigger, stock, butt plate, magazine, two iron sights.
    ASSERT_EQ(parts.size(), 10u);
    const float a = 0.055f, m = -0.54f, d = 0.189f, q = 0.36f, r = 0.026f;
    const glm::vec3 barrel = centre(parts[0]);
    EXPECT_NEAR(barrel.y, a, 1e-6f);
    EXPECT_NEAR(barrel.z, (m - d) / 2.0f, 1e-6f);
    EXPECT_NEAR(size(parts[0]).z, -m - d, 1e-6f);
    EXPECT_NEAR(size(parts[0]).x, r, 1e-6f);
    EXPECT_NEAR(size(parts[1]).x, 1.6f * r, 1e-6f);   // fore-end
    EXPECT_NEAR(size(parts[2]).z, d + 0.08f, 1e-6f);  // receiver from d ahead to 0.08 behind
    EXPECT_NEAR(size(parts[5]).z, q - 0.08f, 1e-5f);  // stock
    EXPECT_NEAR(centre(parts[6]).z, q - 0.01f, 1e-5f);
    // A 30-round box magazine hangs from a - 0.03 at 0.6 d ahead of the grip.
    EXPECT_NEAR(size(parts[7]).y, 0.13f, 1e-6f);
    EXPECT_NEAR(centre(parts[7]).y, a - 0.03f - 0.065f, 1e-6f);
    EXPECT_NEAR(centre(parts[7]).z, -0.6f * d, 1e-6f);
    // The grip leans back about x by 0.25 rad.
    const glm::vec3 grip_up = glm::normalize(glm::vec3(parts[3].model[1]));
    EXPECT_NEAR(grip_up.z, -std::sin(0.25f), 1e-5f);
    for (const PosedPart& p : parts) {
        EXPECT_EQ(p.shape, 0);
        EXPECT_EQ(p.packed_material, 0u);
    }
}

TEST(GunModel, HoldsFamiliesAndIdsChangeTheBoxes) {
    struct Case {
        const char* what;
        GunLook gun;
        size_t parts;
    };
    GunLook pistol = rifle();
    pistol.hold = GunHold::Pistol;
    pistol.length = 0.22f;
    pistol.magazine = 12;
    pistol.ammo = "PistolCartridge";
    GunLook drum = pistol;
    drum.magazine = 50;
    GunLook launcher = rifle();
    launcher.family = "launcher";
    launcher.ammo = "RocketShell";
    launcher.length = 1.2f;
    GunLook scoped = rifle();
    scoped.scope = true;
    GunLook minigun = rifle();
    minigun.id = "minigun";
    minigun.family = "lmg";
    minigun.magazine = 100;
    minigun.ammo = "HeavyCartridge";
    const Case cases[] = {
        // Barrel, receiver, grip, trigger, two sights: no fore-end, stock or magazine.
        {"a pistol", pistol, 6},
        {"a pistol with a drum", drum, 7},
        // Tube, ring, receiver, grip, trigger, stock, butt: no sights.
        {"a launcher", launcher, 7},
        {"a scoped rifle", scoped, 10},
        // Six barrels, hub, receiver, grip, trigger, stock, butt, drum, sights.
        {"a minigun", minigun, 15},
    };
    for (const Case& c : cases) {
        std::vector<PosedPart> parts;
        draw_gun_model(c.gun, glm::mat4(1.0f), 0.0f, parts);
        EXPECT_EQ(parts.size(), c.parts) << c.what;
    }
    // The first barrel sits to the right of the axis; a spin of a sixth of a turn looks the same.
    std::vector<PosedPart> still, spun;
    draw_gun_model(minigun, glm::mat4(1.0f), 0.0f, still);
    draw_gun_model(minigun, glm::mat4(1.0f), base::kTwoPi / 6.0f, spun);
    EXPECT_NEAR(centre(still[0]).x, 0.035f, 1e-6f);
    EXPECT_NEAR(centre(still[0]).y, 0.055f, 1e-6f);
    EXPECT_NEAR(centre(spun[5]).x, 0.035f, 1e-5f);
    // The punt gun's barrel is half again as thick.
    GunLook punt = rifle();
    punt.id = "punt-gun";
    std::vector<PosedPart> big;
    draw_gun_model(punt, glm::mat4(1.0f), 0.0f, big);
    EXPECT_NEAR(size(big[0]).x, 0.039f, 1e-6f);
}

TEST(GunModel, ANamedModelIsDrawnAsOneShapeAndAMissingOneFallsBack) {
    GunLook g = rifle();
    g.model = "workbench";  // any archive model with a shaped bone
    std::vector<PosedPart> parts;
    draw_gun_model(g, glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.0f, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].shape, *bone_shape_id(animated_model("workbench"), 0));
    // An absent yaw and a yaw of 0 give the same transform.
    g.yaw = 0.0f;
    std::vector<PosedPart> zero;
    draw_gun_model(g, glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.0f, zero);
    EXPECT_EQ(parts[0].model, zero[0].model);
    g.model = "no-such-gun";
    parts.clear();
    draw_gun_model(g, glm::mat4(1.0f), 0.0f, parts);
    EXPECT_EQ(parts.size(), 10u);
}

// A rotary gun's model draws its body still and its barrels turned by the spin about the barrel
// axis through their bone's pivot; a gun of one shape draws one part whatever the spin.
TEST(GunModel, ARotaryGunsModelTurnsItsBarrelsAboutTheBarrelAxis) {
    const glm::mat4 hand = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    for (const char* id : {"minigun", "gatling", "boiler-gatling"}) {
        GunLook g = rifle();
        g.id = id;
        const std::string name = "gun-" + std::string(id);
        g.model = name;
        const Model& model = animated_model(name);
        size_t bone = model.bones.size();
        for (size_t b = 0; b < model.bones.size(); ++b)
            if (model.bones[b].name == "barrels") bone = b;
        ASSERT_LT(bone, model.bones.size()) << id;
        const glm::vec3 pivot(model.bones[bone].pivot[0], model.bones[bone].pivot[1],
                              model.bones[bone].pivot[2]);
        EXPECT_GT(pivot.y, 0.05f) << id;  // at the muzzle's height
        EXPECT_EQ(pivot.x, 0.0f) << id;   // on the gun's own axis, which runs down x = 0
        EXPECT_EQ(pivot.z, 0.0f) << id;
        // The barrel cluster is centred on its pivot: the turn keeps it on the axis.
        const ShapeBox& box = shape_bounds()[*bone_shape_id(model, bone)];
        EXPECT_NEAR(box.centre[0], 0.0f, 0.005f) << id;
        EXPECT_NEAR(box.centre[1], 0.0f, 0.005f) << id;
        const float spin = 0.9f;
        std::vector<PosedPart> still, spun;
        draw_gun_model(g, hand, 0.0f, still);
        draw_gun_model(g, hand, spin, spun);
        ASSERT_EQ(still.size(), 2u) << id;
        ASSERT_EQ(spun.size(), 2u) << id;
        EXPECT_EQ(spun[0].model, still[0].model) << id;
        EXPECT_EQ(spun[1].shape, *bone_shape_id(model, bone)) << id;
        // The axis stays put, a point off it turns by the spin about +z.
        const glm::vec3 on_axis = glm::vec3(spun[1].model * glm::vec4(0, 0, -0.4f, 1));
        const glm::vec3 expect_axis = glm::vec3(hand * glm::vec4(pivot + glm::vec3(0, 0, -0.4f), 1));
        EXPECT_LT(glm::distance(on_axis, expect_axis), 1e-5f) << id;
        const glm::vec3 turned = glm::vec3(spun[1].model * glm::vec4(1, 0, 0, 0));
        EXPECT_NEAR(turned.x, std::cos(spin), 1e-5f) << id;
        EXPECT_NEAR(turned.y, std::sin(spin), 1e-5f) << id;
        EXPECT_EQ(glm::vec3(still[1].model * glm::vec4(1, 0, 0, 0)), glm::vec3(1, 0, 0)) << id;
    }
    GunLook punt = rifle();
    punt.id = "punt-gun";
    punt.model = "gun-punt-gun";
    std::vector<PosedPart> one;
    draw_gun_model(punt, glm::mat4(1.0f), 0.9f, one);
    EXPECT_EQ(one.size(), 1u);
}

// Every gun model is hand sized: narrow and low across its barrel, no longer than a punt gun.
TEST(GunModel, EveryGunModelIsHandSized) {
    size_t guns = 0;
    float widest = 0.0f, tallest = 0.0f;
    for (const Model& model : animated_models()) {
        if (!model.id.starts_with("gun-")) continue;
        ++guns;
        for (size_t b = 0; b < model.bones.size(); ++b) {
            const auto id = bone_shape_id(model, b);
            if (!id) continue;
            const ShapeBox& box = shape_bounds()[*id];
            widest = std::max(widest, box.half[0]);
            tallest = std::max(tallest, box.half[1]);
        }
    }
    EXPECT_GT(guns, 40u);
    EXPECT_LE(widest, 0.1f);
    EXPECT_LE(tallest, 0.3f);
}

TEST(ReloadPiece, ShowsOnlyBetweenTakingAndLoading) {
    const GunLook g = rifle();
    ReloadProgress r;
    r.style = 1;
    r.steps = {{0.05f, 1}, {0.5f, 2}, {0.7f, 2}};
    const struct {
        float progress;
        bool shown;
    } cases[] = {{0.0f, false}, {0.11f, false}, {0.12f, true}, {0.49f, true}, {0.5f, false}, {0.8f, false}};
    for (const auto& c : cases) {
        r.progress = c.progress;
        std::vector<PosedPart> parts;
        draw_reload_piece(r, g, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, parts);
        EXPECT_EQ(parts.size(), c.shown ? 1u : 0u) << c.progress;
    }
    // Without a taking step the hand carries it from 0.12 on.
    r.steps = {{0.5f, 2}};
    for (const auto& [progress, shown] : {std::pair{0.11f, false}, std::pair{0.12f, true}}) {
        r.progress = progress;
        std::vector<PosedPart> parts;
        draw_reload_piece(r, g, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, parts);
        EXPECT_EQ(parts.size(), shown ? 1u : 0u) << progress;
    }
    // Without a loading step nothing shows; without a reload neither.
    r.progress = 0.3f;
    r.steps = {{0.05f, 1}};
    std::vector<PosedPart> parts;
    draw_reload_piece(r, g, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, parts);
    draw_reload_piece(std::nullopt, g, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, parts);
    EXPECT_TRUE(parts.empty());
}

TEST(ReloadPiece, SizeAndPlaceFollowTheStyle) {
    GunLook g = rifle();
    ReloadProgress r;
    r.progress = 0.3f;
    r.steps = {{0.2f, 1}, {0.6f, 2}};
    const struct {
        uint8_t style;
        uint16_t magazine;
        GunHold hold;
        glm::vec3 size;
    } cases[] = {
        {1, 30, GunHold::Rifle, {0.025f, 0.22f, 0.055f}},   // box magazine, longer with rounds
        {0, 30, GunHold::Pistol, {0.022f, 0.11f, 0.035f}},  // a pistol's magazine
        {1, 60, GunHold::Rifle, {0.05f, 0.13f, 0.13f}},     // drum
        {4, 6, GunHold::Rifle, {0.045f, 0.045f, 0.03f}},
        {6, 6, GunHold::Rifle, {0.022f, 0.022f, 0.065f}},
        {8, 1, GunHold::Rifle, {0.085f, 0.085f, 0.55f}},
        {5, 1, GunHold::Rifle, {0, 0, 0}},  // no piece
        {7, 5, GunHold::Rifle, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        g.magazine = c.magazine;
        g.hold = c.hold;
        r.style = c.style;
        std::vector<PosedPart> parts;
        // The gun turned a quarter about y: its z axis along +x.
        draw_reload_piece(r, g, {1, 2, 3}, {0, 1, 0}, {1, 0, 0}, parts);
        if (c.size.x == 0.0f) {
            EXPECT_TRUE(parts.empty()) << int(c.style);
            continue;
        }
        ASSERT_EQ(parts.size(), 1u) << int(c.style);
        EXPECT_NEAR(glm::distance(size(parts[0]), c.size), 0.0f, 1e-5f) << int(c.style);
        EXPECT_NEAR(glm::normalize(glm::vec3(parts[0].model[2])).x, 1.0f, 1e-5f) << int(c.style);
        EXPECT_NEAR(centre(parts[0]).y, 2.03f, 1e-5f) << int(c.style);
    }
}

TEST(ReloadStyle, ChosenByFamilyMagazineAndLoading) {
    const struct {
        const char* family;
        const char* ammo;
        uint16_t magazine;
        GunHold hold;
        bool per_round, cycle, bolt;
        uint8_t style;
    } cases[] = {
        {"pistol", "PistolCartridge", 12, GunHold::Pistol, false, false, false, 0},
        {"rifle", "RifleCartridge", 30, GunHold::Rifle, false, false, false, 1},
        {"steampunk", "SteamCell", 8, GunHold::Rifle, false, false, false, 2},
        {"lmg", "HeavyCartridge", 100, GunHold::Hip, false, false, false, 3},
        {"revolver", "PistolCartridge", 6, GunHold::Pistol, false, false, false, 4},
        {"black_powder", "PowderBall", 4, GunHold::Pistol, false, false, false, 4},
        {"shotgun", "ShotgunShell", 2, GunHold::Rifle, false, false, false, 5},
        {"shotgun", "ShotgunShell", 6, GunHold::Rifle, false, true, false, 6},
        {"sniper", "RifleCartridge", 5, GunHold::Shoulder, false, true, true, 7},
        {"launcher", "RocketShell", 1, GunHold::Shoulder, false, false, false, 8},
        {"black_powder", "PowderBall", 1, GunHold::Shoulder, false, false, false, 9},
    };
    for (const auto& c : cases) {
        GunLook g = rifle();
        g.family = c.family;
        g.ammo = c.ammo;
        g.magazine = c.magazine;
        g.hold = c.hold;
        g.per_round = c.per_round;
        g.cycle = c.cycle;
        g.bolt = c.bolt;
        EXPECT_EQ(reload_style(g), c.style) << c.family << " " << c.magazine;
    }
}

TEST(Bow, RelaxedShowsTheModelledStringAndNockedOrDrawnShowsTwoLengths) {
    const Model& bow = animated_model("bow");
    const size_t shaped =
        std::count_if(bow.bones.begin(), bow.bones.end(), [](const Bone& b) { return b.shape; });
    const uint16_t string = *bone_shape_id(bow, bone_index(bow, "string"));
    const glm::mat4 hand = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    std::vector<PosedPart> relaxed;
    draw_bow(hand, 0.0f, std::nullopt, relaxed);
    EXPECT_EQ(relaxed.size(), shaped);
    EXPECT_TRUE(
        std::any_of(relaxed.begin(), relaxed.end(), [&](const PosedPart& p) { return p.shape == string; }));

    // Drawn without a nock the string runs straight through the middle of the tips.
    std::vector<PosedPart> drawn;
    draw_bow(hand, 1.0f, std::nullopt, drawn);
    ASSERT_EQ(drawn.size(), shaped - 1 + 2);
    const PosedPart& up = drawn[drawn.size() - 2];
    const PosedPart& low = drawn[drawn.size() - 1];
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(up.model[1])), glm::normalize(glm::vec3(low.model[1]))),
                1.0f, 1e-5f);
    EXPECT_NEAR(size(up).x, 0.004f, 1e-6f);  // 0.008 at the hand's half scale
    EXPECT_NEAR(up.tint.r, 0.52f, 1e-6f);
    // The limbs bend with the draw: the tips come closer together.
    const float span_drawn = size(up).y + size(low).y;
    std::vector<PosedPart> nocked;
    draw_bow(hand, 0.0f, glm::vec3(0.0f), nocked);
    const PosedPart& nu = nocked[nocked.size() - 2];
    const PosedPart& nl = nocked[nocked.size() - 1];
    const glm::vec3 tip_up = centre(nu) - 0.5f * glm::vec3(nu.model[1]);
    const glm::vec3 tip_low = centre(nl) + 0.5f * glm::vec3(nl.model[1]);
    EXPECT_LT(span_drawn, glm::distance(tip_up, tip_low) - 0.01f);
    // A nocked string reaches the nocking point.
    EXPECT_NEAR(glm::length(centre(nu) + 0.5f * glm::vec3(nu.model[1])), 0.0f, 2e-4f);
    EXPECT_NEAR(glm::length(centre(nl) - 0.5f * glm::vec3(nl.model[1])), 0.0f, 2e-4f);
}

TEST(Gear, HaftsRunUpTheHandsAxisAndBlocksSitAheadOfTheFist) {
    std::vector<PosedPart> sword;
    draw_gear({GearForm::Blade, 0.9f, {0.7f, 0.7f, 0.7f}, {0.3f, 0.2f, 0.1f}}, glm::mat4(1.0f), sword);
    ASSERT_EQ(sword.size(), 3u);
    // The blade reaches from just above the guard to the tip, 0.9 from the pommel.
    EXPECT_NEAR(centre(sword[2]).y + size(sword[2]).y / 2.0f, 0.9f - 0.12f + 0.02f, 1e-5f);
    EXPECT_NEAR(centre(sword[0]).y - size(sword[0]).y / 2.0f, -0.12f, 1e-5f);
    std::vector<PosedPart> block;
    draw_block_in_hand(glm::mat4(1.0f), 0xFF0000u, 0, block);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_NEAR(centre(block[0]).z, -0.17f, 1e-6f);
    EXPECT_NEAR(size(block[0]).x, 0.22f, 1e-6f);
    EXPECT_NEAR(block[0].tint.b, 1.0f, 1e-6f);
    EXPECT_NEAR(block[0].tint.r, 0.0f, 1e-6f);
}

// Every box of a fallback rifle as the layout lists them: size, centre and tint.
TEST(GunModel, FallbackRifleBoxByBox) {
    const GunLook g = rifle();  // "rifle" of index 1: the plain palette, radius 0.026
    std::vector<PosedPart> parts;
    draw_gun_model(g, glm::mat4(1.0f), 0.0f, parts);
    const float a = 0.055f, m = -0.54f, q = 0.36f, d = 0.189f, e = 0.08f, r = 0.026f, run = -m - d;
    const glm::vec3 first{0.035f, 0.037f, 0.042f}, second{0.09f, 0.095f, 0.105f}, third = second;
    const struct {
        glm::vec3 size, at, tint;
    } want[] = {
        {{r, r, run}, {0.0f, a, (m - d) / 2.0f}, first},                                       // barrel
        {{1.6f * r, 1.3f * r, 0.6f * run}, {0.0f, a - 0.8f * r, -d - 0.3f * run}, second},     // fore-end
        {{0.04f, 0.06f, d + e}, {0.0f, a - 0.005f, (e - d) / 2.0f}, first},                    // receiver
        {{0.03f, 0.1f, 0.04f}, {0.0f, -0.02f, 0.01f}, second},                                 // grip
        {{0.008f, 0.008f, 0.045f}, {0.0f, a - 0.045f, -0.035f}, first},                        // trigger
        {{0.035f, 0.075f, q - 0.08f}, {0.0f, a - 0.03f, 0.08f + (q - 0.08f) / 2.0f}, second},  // stock
        {{0.038f, 0.11f, 0.02f}, {0.0f, a - 0.035f, q - 0.01f}, third},                        // butt plate
        {{0.025f, 0.13f, 0.05f}, {0.0f, a - 0.03f - 0.065f, -0.6f * d}, third},                // magazine
        {{0.006f, 0.016f, 0.01f}, {0.0f, a + r / 2.0f + 0.008f, m + 0.03f}, first},            // front sight
        {{0.024f, 0.012f, 0.01f}, {0.0f, a + 0.03f, std::min(e, 0.04f) - 0.02f}, first},       // rear sight
    };
    ASSERT_EQ(parts.size(), std::size(want));
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NEAR(glm::length(size(parts[i]) - want[i].size), 0.0f, 1e-5f) << "box " << i;
        EXPECT_NEAR(glm::length(centre(parts[i]) - want[i].at), 0.0f, 1e-5f) << "box " << i;
        EXPECT_NEAR(glm::length(glm::vec3(parts[i].tint) - want[i].tint), 0.0f, 1e-6f) << "box " << i;
    }
}

// The steampunk tank and steam-cell magazine, and the revolver's cylinder block.
TEST(GunModel, SteampunkTankAndRevolverCylinder) {
    GunLook steam = rifle();
    steam.family = "steampunk";
    steam.ammo = "SteamCell";
    std::vector<PosedPart> parts;
    draw_gun_model(steam, glm::mat4(1.0f), 0.0f, parts);
    const float a = 0.055f, d = 0.189f;
    // Barrel, fore-end, receiver, grip, trigger, stock, butt, magazine, tank, two sights.
    ASSERT_EQ(parts.size(), 11u);
    EXPECT_NEAR(glm::length(size(parts[7]) - glm::vec3(0.06f, 0.06f, 0.12f)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(centre(parts[7]) - glm::vec3(0.0f, a - 0.03f - 0.03f, -0.5f * d)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(size(parts[8]) - glm::vec3(0.05f, 0.05f, 0.16f)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(centre(parts[8]) - glm::vec3(0.0f, a + 0.055f, -0.3f * d)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(parts[8].tint) - glm::vec3(0.55f, 0.33f, 0.07f)), 0.0f, 1e-6f);
    EXPECT_NEAR(size(parts[0]).x, 0.036f, 1e-6f);  // the family's barrel radius

    GunLook revolver = rifle();
    revolver.family = "revolver";
    revolver.hold = GunHold::Pistol;
    revolver.length = 0.3f;
    revolver.ammo = "PistolCartridge";
    revolver.magazine = 6;
    parts.clear();
    draw_gun_model(revolver, glm::mat4(1.0f), 0.0f, parts);
    // Barrel, receiver, cylinder, grip, trigger, two sights.
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_NEAR(glm::length(size(parts[2]) - glm::vec3(0.045f)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(centre(parts[2]) - glm::vec3(0.0f, 0.045f - 0.005f, -0.02f)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(parts[2].tint) - glm::vec3(0.55f, 0.33f, 0.07f)), 0.0f, 1e-6f);
}

// A spear's head sits on the haft's axis, above its top.
TEST(Gear, ASpearsHeadSitsOnTheHaft) {
    std::vector<PosedPart> spear;
    draw_gear({GearForm::Spear, 1.6f, {0.7f, 0.7f, 0.7f}, {0.3f, 0.2f, 0.1f}}, glm::mat4(1.0f), spear);
    ASSERT_EQ(spear.size(), 2u);
    const glm::vec3 haft = centre(spear[0]), head = centre(spear[1]);
    EXPECT_EQ(head.x, haft.x);
    EXPECT_EQ(head.z, haft.z);
    EXPECT_NEAR(haft.y + size(spear[0]).y / 2.0f, 1.6f - 0.4f, 1e-6f);
    EXPECT_NEAR(head.y, 1.6f - 0.4f + 0.1f, 1e-6f);
}

}  // namespace
}  // namespace mf::models
