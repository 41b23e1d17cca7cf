// The worn emote on the avatar: asked for by the chat command, played from the avatar's clips
// while the player stands still, blended in and out.
#include "game/avatar/emote.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "cosmetics/catalogue.h"
#include "cosmetics/worn.h"
#include "game/avatar/arms_pose.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/figure.h"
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

// Wears `id` (none when null) with no request pending and no emote under way in `playing`.
void wear_emote(const char* id, PlayingEmote& playing) {
    cosmetics::Equipped set;
    if (id) set.emote = id;
    cosmetics::cosmetic_slot_list(set);
    (void)cosmetics::take_emote_request();
    playing = PlayingEmote{};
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
        wear_emote(std::string(item.id).c_str(), avatar.pose_memory.emote);
        cosmetics::raise_emote_request();
        (void)emote_hand_at(avatar, 20.0f);
        EXPECT_EQ(current_emote_clip(avatar), std::string(item.emote.clip));
        // Half a second in, the clip holds the whole pose and the hand is elsewhere.
        EXPECT_GT(glm::distance(emote_hand_at(avatar, 20.5f), still), 0.1f);
    }
    EXPECT_EQ(emotes, 4);
    wear_emote(nullptr, avatar.pose_memory.emote);
}

// The emote under way is its avatar's: another figure posed between two poses of the first (the
// cosmetics preview, a second player) neither takes it over nor ends it.
TEST(Emote, EachAvatarKeepsItsOwnEmote) {
    AvatarState first, second;
    wear_emote("emote_wave", first.pose_memory.emote);
    cosmetics::raise_emote_request();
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
    PlayingEmote none;
    wear_emote(nullptr, none);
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
        wear_emote("emote_wave", playing);
        models::Pose pose = models::rest_pose(*models::player_rig().model);
        cosmetics::raise_emote_request();
        play_equipped_emote({50.0f, {}, true}, playing, *models::player_rig().model, pose);
        ASSERT_EQ(playing.clip, std::string("emote_wave"));
        play_equipped_emote({50.0f + c.at, c.velocity, c.on_ground}, playing, *models::player_rig().model,
                            pose);
        EXPECT_EQ(playing.clip.has_value(), c.playing);
    }
    // With no emote worn a request changes nothing and is not kept for later.
    PlayingEmote playing;
    wear_emote(nullptr, playing);
    cosmetics::raise_emote_request();
    models::Pose pose = models::rest_pose(*models::player_rig().model);
    play_equipped_emote({1.0f, {}, true}, playing, *models::player_rig().model, pose);
    EXPECT_FALSE(playing.clip);
    EXPECT_FALSE(cosmetics::take_emote_request());
}

}  // namespace
}  // namespace mf::game
