// The worn emote on the avatar: asked for by the chat command, played from the avatar's clips
// while the player stands still, blended in and out.
#include "game/avatar/figure/emote.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "cosmetics/catalogue.h"
#include "cosmetics/worn.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/figure.h"
#include "game/core/player.h"
#include "models/posing.h"

namespace mf::game {
namespace {

// Where the right hand is in the figure posed at `clock`.
glm::vec3 emote_hand_at(const AvatarState& avatar, float clock) {
    const Player player;
    std::vector<models::PosedPart> parts;
    const auto world = pose_figure(player, avatar, clock, ArmsPoseInput{}, std::nullopt, parts);
    return glm::vec3(world[models::player_rig().right_item][3]);
}

// A worn set with `id` (none when null) in its emote slot, and no request pending and no emote
// under way in `playing`.
cosmetics::Equipped wear_emote(const char* id, PlayingEmote& playing) {
    cosmetics::Equipped set;
    if (id) set.emote = id;
    cosmetics::Equipped worn;
    cosmetics::cosmetic_slot_list(worn, set);
    playing = PlayingEmote{};
    return worn;
}

// Every emote of the catalogue names a clip the avatar model has, and each moves the hand.
TEST(Emote, EveryCatalogueEmotePlaysAClipOfTheAvatar) {
    const models::Model& ranger = *models::player_rig().model;
    Player player;
    AvatarState avatar;
    const glm::vec3 still = emote_hand_at(avatar, 20.0f);
    int emotes = 0;
    for (const cosmetics::CatalogueItem& item : cosmetics::cosmetics_catalogue()) {
        if (item.look != cosmetics::LookKind::Emote) continue;
        SCOPED_TRACE(std::string(item.id));
        ++emotes;
        const models::Clip* clip = models::find_clip(ranger, item.emote.clip);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length, 0.0f);
        EXPECT_GE(item.emote.boucles, 1u);
        const cosmetics::Equipped worn = wear_emote(std::string(item.id).c_str(), avatar.pose_memory.emote);
        ASSERT_TRUE(ask_worn_emote(avatar.pose_memory.emote, worn));
        (void)emote_hand_at(avatar, 20.0f);
        EXPECT_EQ(current_emote_clip(avatar), std::string(item.emote.clip));
        // Half a second in, the clip holds the whole pose and the hand is elsewhere.
        EXPECT_GT(glm::distance(emote_hand_at(avatar, 20.5f), still), 0.1f);
    }
    EXPECT_EQ(emotes, 4);
}

// The emote key and the chat command ask only when an emote is worn; the ask is taken by the next
// pose, once.
TEST(Emote, AnAskNeedsAWornEmoteAndIsTakenOnce) {
    const struct {
        const char* emote;
        bool asked;
    } cases[] = {{nullptr, false}, {"emote_dab", true}, {"hat_red_cap", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emote ? c.emote : "none");
        AvatarState avatar;
        const cosmetics::Equipped worn = wear_emote(c.emote, avatar.pose_memory.emote);
        EXPECT_EQ(ask_worn_emote(avatar.pose_memory.emote, worn), c.asked);
        EXPECT_EQ(avatar.pose_memory.emote.asked != nullptr, c.asked);
        (void)emote_hand_at(avatar, 40.0f);
        EXPECT_EQ(avatar.pose_memory.emote.asked, nullptr) << "taken by the pose";
        EXPECT_EQ(current_emote_clip(avatar).has_value(), c.asked);
        // A later pose past the end of the clip does not start it again.
        (void)emote_hand_at(avatar, 400.0f);
        EXPECT_FALSE(current_emote_clip(avatar));
    }
}

// The emote under way is its avatar's: another figure posed between two poses of the first (the
// cosmetics preview, a second player) neither takes it over nor ends it.
TEST(Emote, EachAvatarKeepsItsOwnEmote) {
    AvatarState first, second;
    const cosmetics::Equipped worn = wear_emote("emote_wave", first.pose_memory.emote);
    ASSERT_TRUE(ask_worn_emote(first.pose_memory.emote, worn));
    (void)emote_hand_at(first, 30.0f);
    ASSERT_EQ(current_emote_clip(first), std::string("emote_wave"));
    (void)emote_hand_at(second, 30.1f);
    EXPECT_FALSE(current_emote_clip(second)) << "the request was the first avatar's";
    (void)emote_hand_at(first, 30.2f);
    EXPECT_EQ(current_emote_clip(first), std::string("emote_wave"));
    // A copy of the state (a trip's new game) goes on with the same emote from the same start.
    AvatarState arrived;
    arrived.pose_memory = first.pose_memory;
    EXPECT_EQ(emote_hand_at(arrived, 30.5f), emote_hand_at(first, 30.5f));
    EXPECT_NE(emote_hand_at(arrived, 30.5f), emote_hand_at(second, 30.5f));
}

TEST(Emote, BlendsInOverAFifthOfASecondAndOutOverAQuarter) {
    // Two loops of a 1.5 s clip: 3 s of play.
    const struct {
        float elapsed, weight;
    } cases[] = {{0.0f, 0.0f},  {0.1f, 0.5f},   {0.2f, 1.0f}, {1.5f, 1.0f},
                 {2.75f, 1.0f}, {2.875f, 0.5f}, {3.0f, 0.0f}, {3.2f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(emote_blend_weight(c.elapsed, 3.0f), c.weight, 1e-5f) << c.elapsed;
}

TEST(Emote, EndsWithItsLoopsOrWhenThePlayerMovesOrLeavesTheGround) {
    const float wave_length = models::find_clip(*models::player_rig().model, "emote_wave")->length;
    const struct {
        const char* what;
        float at;  // seconds after the start
        glm::vec3 velocity;
        bool on_ground, playing;
    } cases[] = {
        {"standing, within its two loops", 2.0f * wave_length - 0.01f, {}, true, true},
        {"standing, past its two loops", 2.0f * wave_length + 0.01f, {}, true, false},
        {"walking off at once keeps it until 0.15 s", 0.1f, {1.0f, 0.0f, 0.0f}, true, true},
        {"walking after 0.15 s", 0.16f, {0.0f, 0.0f, 1.0f}, true, false},
        {"a slow shuffle", 1.0f, {0.5f, 0.0f, 0.3f}, true, true},
        {"off the ground", 0.2f, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayingEmote playing;
        const cosmetics::Equipped worn = wear_emote("emote_wave", playing);
        models::Pose pose = models::rest_pose(*models::player_rig().model);
        ASSERT_TRUE(ask_worn_emote(playing, worn));
        play_equipped_emote({50.0f, {}, true}, playing, *models::player_rig().model, pose);
        ASSERT_EQ(playing.clip, std::string("emote_wave"));
        play_equipped_emote({50.0f + c.at, c.velocity, c.on_ground}, playing, *models::player_rig().model,
                            pose);
        EXPECT_EQ(playing.clip.has_value(), c.playing);
    }
    // With no emote worn an ask changes nothing and is not kept for later.
    PlayingEmote playing;
    const cosmetics::Equipped none = wear_emote(nullptr, playing);
    EXPECT_FALSE(ask_worn_emote(playing, none));
    models::Pose pose = models::rest_pose(*models::player_rig().model);
    play_equipped_emote({1.0f, {}, true}, playing, *models::player_rig().model, pose);
    EXPECT_FALSE(playing.clip);
    EXPECT_EQ(playing.asked, nullptr);
}

// Each catalogue emote plays for as many loops of its clip as the catalogue gives it (one, two
// or three), standing still, and ends just after them.
TEST(Emote, EachCatalogueEmotePlaysItsOwnLoops) {
    const models::Model& ranger = *models::player_rig().model;
    const struct {
        const char* id;
        uint32_t loops;
    } cases[] = {{"emote_wave", 2}, {"emote_facepalm", 1}, {"emote_dab", 1}, {"emote_floss", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const float length = models::find_clip(ranger, c.id)->length;
        for (const bool past : {false, true}) {
            PlayingEmote playing;
            const cosmetics::Equipped worn = wear_emote(c.id, playing);
            models::Pose pose = models::rest_pose(ranger);
            ASSERT_TRUE(ask_worn_emote(playing, worn));
            play_equipped_emote({10.0f, {}, true}, playing, ranger, pose);
            const float at = float(c.loops) * length + (past ? 0.01f : -0.01f);
            play_equipped_emote({10.0f + at, {}, true}, playing, ranger, pose);
            EXPECT_EQ(playing.clip.has_value(), !past) << at << " s in";
        }
    }
}

}  // namespace
}  // namespace mf::game
