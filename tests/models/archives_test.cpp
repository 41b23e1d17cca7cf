#include <gtest/gtest.h>

#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/num.h"
#include "base/panic.h"
#include "helpers.h"
#include "models/animated.h"
#include "models/embedded_data.h"
#include "models/held/energy_models.h"
#include "models/held/held_energy_pose.h"
#include "models/creatures/legion.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

const char* kBone = R"({"name":"root","parent":-1,"pivot":[0,1,0],"rest":[0,0,0]})";

std::string model_text(const std::string& extra, const std::string& bones = std::string("[") + kBone + "]",
                       const std::string& clips = "[]") {
    return R"({"models":[{"id":"m","material":3,"first_shape":0,"height":1.5,"bones":)" + bones +
           R"(,"clips":)" + clips + extra + "}]}";
}

std::string clip_text(const std::string& channel) {
    return R"([{"name":"walk","length":1,"mode":0,"channels":[)" + channel + R"(],"events":[]}])";
}

TEST(AnimatedArchive, DecodesRecordsAndDefaults) {
    auto m = decode_animated_archive(model_text(""));
    ASSERT_TRUE(m) << m.error().chain();
    EXPECT_FALSE((*m)[0].legion);
    EXPECT_EQ((*m)[0].pupil_travel, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_FALSE((*m)[0].bones[0].shape.has_value());
    EXPECT_EQ((*m)[0].bones[0].parent, -1);

    // A five-number key stands for the same value arriving and leaving.
    auto k =
        decode_animated_archive(model_text("", std::string("[") + kBone + "]",
                                           clip_text(R"({"bone":0,"kind":"scale","keys":[[0,1,0.5,0,0]]})")));
    ASSERT_TRUE(k) << k.error().chain();
    const ClipKey& key = (*k)[0].clips[0].channels[0].keys[0];
    EXPECT_EQ(key, (ClipKey{0, 1, {0.5f, 0, 0}, {0.5f, 0, 0}}));
    EXPECT_EQ((*k)[0].clips[0].channels[0].kind, ChannelKind::Scale);

    // The array form in field order; seven values take the default pupil travel.
    auto a = decode_animated_archive(std::string(R"({"models":[["m",1,2,true,1.0,[)") + kBone + R"(],[]]]})");
    ASSERT_TRUE(a) << a.error().chain();
    EXPECT_TRUE((*a)[0].legion);
    EXPECT_EQ((*a)[0].first_shape, 2);

    // Unknown keys are skipped; the object form of a kind is accepted.
    auto u = decode_animated_archive(
        model_text(R"(,"future":{"x":[1,2]})", std::string("[") + kBone + "]",
                   clip_text(R"({"bone":0,"kind":{"rotation":null},"keys":[],"later":1})")));
    ASSERT_TRUE(u) << u.error().chain();
    EXPECT_EQ((*u)[0].clips[0].channels[0].kind, ChannelKind::Rotation);
}

TEST(AnimatedArchive, RefusesBrokenRecords) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // part of the error, when it matters
    };
    const std::string b = std::string("[") + kBone + "]";
    const Case cases[] = {
        {"null pupil travel", model_text(R"(,"pupil_travel":null)"), ""},
        {"shape beyond u16",
         model_text("", R"([{"name":"r","parent":-1,"pivot":[0,0,0],"rest":[0,0,0],"shape":70000}])"), ""},
        {"negative channel bone", model_text("", b, clip_text(R"({"bone":-1,"kind":"scale","keys":[]})")),
         ""},
        {"six-number key",
         model_text("", b, clip_text(R"({"bone":0,"kind":"scale","keys":[[0,1,2,3,4,5]]})")),
         "a key has 6 numbers"},
        {"capitalised kind", model_text("", b, clip_text(R"({"bone":0,"kind":"Rotation","keys":[]})")),
         "unknown variant"},
        {"duplicate key", R"({"models":[{"id":"a","id":"b"}]})", "duplicate field"},
        {"missing key", R"({"models":[{"id":"a"}]})", "missing field"},
        {"pivot of two", model_text("", R"([{"name":"r","parent":-1,"pivot":[0,0],"rest":[0,0,0]}])"), ""},
        {"text after the document", model_text("") + "x", ""},
    };
    for (const Case& c : cases) {
        auto r = decode_animated_archive(c.text);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().chain().find(c.message), std::string::npos)
            << c.what << ": " << r.error().chain();
    }
}

TEST(AnimatedArchive, BoneShapeIdsWrapInSixteenBits) {
    Model m;
    m.first_shape = 365;
    m.bones.resize(2);
    m.bones[0].shape = 4;
    EXPECT_EQ(bone_shape_id(m, 0), uint16_t{474});
    EXPECT_FALSE(bone_shape_id(m, 1).has_value());
    m.first_shape = 65535;
    m.bones[0].shape = 0;
    EXPECT_EQ(bone_shape_id(m, 0), uint16_t{104});
}

// A shaped bone under a matrix gives its shape's box; no matrix or no shape gives none. Every shaped
// bone of both archives has its box in the table, so the remains' box collectors never stop.
TEST(AnimatedArchive, BoneShapeBoxesComeFromTheShapeTable) {
    Model m;
    m.id = "boxed";
    m.first_shape = 2;
    m.bones.resize(2);
    m.bones[0].shape = 3;
    const glm::mat4 turn = glm::mat4(0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                     4.0f, 5.0f, 6.0f, 1.0f);
    const auto box = bone_shape_box(m, 0, turn);
    ASSERT_TRUE(box);
    const ShapeBox& table = shape_bounds().at(105 + 2 + 3);
    EXPECT_EQ(box->bone, 0u);
    EXPECT_EQ(box->centre, glm::vec3(table.centre[0], table.centre[1], table.centre[2]));
    EXPECT_EQ(box->half, glm::vec3(table.half[0], table.half[1], table.half[2]));
    EXPECT_EQ(box->matrix, turn);
    EXPECT_FALSE(bone_shape_box(m, 0, std::nullopt));
    EXPECT_FALSE(bone_shape_box(m, 1, turn));
    EXPECT_FALSE(bone_shape_box(m, 2, std::nullopt));  // no matrix: nothing to ask of the bone
    EXPECT_THROW(bone_shape_box(m, 2, turn), Panic);
    m.bones[0].shape = uint16_t(shape_bounds().size());
    EXPECT_THROW(bone_shape_box(m, 0, turn), Panic);

    for (const std::vector<Model>* models : {&animated_models(), &load_legion_archive().models})
        for (const Model& model : *models)
            for (size_t i = 0; i < model.bones.size(); ++i)
                ASSERT_NO_THROW(bone_shape_box(model, i, glm::mat4(1.0f))) << model.id << " " << i;
}

// Ear bones are whole name parts of shaped bones; the creature rig collects them for its twitch.
TEST(AnimatedArchive, EarBonesAreShapedBonesWithAnEarPart) {
    struct Case {
        const char* name;
        bool shaped;
        bool ear;
    };
    const Case cases[] = {{"left_ear", true, true},      {"right_ear", true, true}, {"ears", true, true},
                          {"ear_tip_l", true, true},     {"head__ear", true, true}, {"ear", false, false},
                          {"left_forearm", true, false}, {"left_Ear", true, false}, {"earring", true, false},
                          {"left_ear2", true, false},    {"", true, false}};
    Model m;
    m.id = "eared";
    for (const Case& c : cases) {
        Bone b;
        b.name = c.name;
        if (c.shaped) b.shape = 0;
        m.bones.push_back(b);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(is_ear_bone(m, i), cases[i].ear) << cases[i].name;
    EXPECT_THROW(is_ear_bone(m, std::size(cases)), Panic);
}

TEST(AnimatedArchive, ClipSamplingWrapsClampsAndInterpolates) {
    Model m;
    m.bones.push_back({"root", -1, {0, 0, 0}, {0, 0, 0}, std::nullopt});
    Clip c{"c", 2.0f, 0, {}, {}};
    Channel ch{0, ChannelKind::Position, {}};
    ch.keys.push_back({0.0f, 0.0f, {0, 0, 0}, {0, 0, 0}});
    ch.keys.push_back({1.0f, 2.0f, {4, 0, 0}, {4, 0, 0}});
    ch.keys.push_back({1.5f, 1.0f, {8, 0, 0}, {10, 0, 0}});
    ch.keys.push_back({2.0f, 0.0f, {12, 0, 0}, {12, 0, 0}});
    c.channels.push_back(ch);
    auto x = [&](const Clip& clip, float t) { return sample_clip(m, clip, t).bones[0].position.x; };
    EXPECT_FLOAT_EQ(x(c, 0.5f), 2.0f);   // linear
    EXPECT_FLOAT_EQ(x(c, 1.25f), 4.0f);  // held by interpolation 2
    // Smooth from 10 to 12: a Hermite segment whose tangents wrap to key 1 (4) on both sides.
    EXPECT_FLOAT_EQ(x(c, 1.75f), 11.875f);
    EXPECT_FLOAT_EQ(x(c, 2.5f), 2.0f);  // looping clip wraps
    EXPECT_FLOAT_EQ(x(c, -1.5f), 2.0f);
    Clip once = c;
    once.mode = 1;
    EXPECT_FLOAT_EQ(x(once, 5.0f), 12.0f);  // a one-shot clamps
    EXPECT_FLOAT_EQ(x(once, -1.0f), 0.0f);
    once.length = -1.0f;
    EXPECT_NE(test::panic_message([&] { sample_clip(m, once, 0.0f); }), "");
}

TEST(AnimatedArchive, WorldMatricesComposeOntoParents) {
    Model m;
    m.bones.push_back({"root", -1, {0, 1, 0}, {0, 0, 0}, std::nullopt});
    m.bones.push_back({"arm", 0, {1, 1, 0}, {0, 0, 0}, std::nullopt});
    Pose p = rest_pose(m);
    p.bones[0].rotation = {0, base::kHalfPi, 0};  // a quarter turn about y
    const auto w = pose_world_matrices(m, p, glm::mat4(1.0f));
    // The arm's pivot (1 to the side of the root) turns to -z; points are relative to pivots.
    const glm::vec4 arm = w[1] * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(arm.x, 0.0f, 1e-5f);
    EXPECT_NEAR(arm.y, 1.0f, 1e-5f);
    EXPECT_NEAR(arm.z, -1.0f, 1e-5f);
}

TEST(LegionArchive, SpeciesRecordsReadBothFormsAndRefuseGaps) {
    const std::string row =
        R"({"id":"a-b","name":"B","family":"fish","archetype":"swimmer","temper":"passive","alien":false,"height":1,)"
        R"("half":0.3,"health":20,"walk":1,"run":3,"reach":1,"damage":0.1,"sight":9,"attacks":["attack"],"undead":false,)"
        R"("swim":"aquatic","voice":"lg_fish","pitch":1,"drops":"fish","group":[1,2],"when":"day","weight":1,"zones":[],)"
        R"("caves":[],"seas":["ocean"],"worlds":[],"hell":false)";
    auto ok = decode_legion_archive(R"({"models":[],"species":[)" + row + R"(,"extra":[1]}]})");
    ASSERT_TRUE(ok) << ok.error().chain();
    EXPECT_EQ(ok->species[0].group, (std::array<uint8_t, 2>{1, 2}));
    auto arr = decode_legion_archive(
        R"({"models":[],"species":[["a","A","fish","swimmer","hostile",true,1,0.2,14,1,3,1,0.1,8,["attack"],false,)"
        R"("aquatic","lg_x",1,"fish",[1,1],"night",2,[],[],["river"],[],false]]})");
    ASSERT_TRUE(arr) << arr.error().chain();
    EXPECT_TRUE(arr->species[0].alien);

    std::string missing = row;
    missing.replace(missing.find(R"("hell":false)"), 12, R"("other":1)");
    auto m = decode_legion_archive(R"({"models":[],"species":[)" + missing + "}]}");
    ASSERT_FALSE(m);
    EXPECT_NE(m.error().chain().find("hell"), std::string::npos);
    std::string big = row;
    big.replace(big.find(R"("health":20)"), 11, R"("health":70000)");
    EXPECT_FALSE(decode_legion_archive(R"({"models":[],"species":[)" + big + "}]}"));
    std::string three = row;
    three.replace(three.find(R"("group":[1,2])"), 13, R"("group":[1,2,3])");
    EXPECT_FALSE(decode_legion_archive(R"({"models":[],"species":[)" + three + "}]}"));
    EXPECT_FALSE(decode_legion_archive(R"({"models":[],"species":[["a","A"]]})"));
}

TEST(EmbeddedArchives, CreaturesMatchTheirSpeciesAndShapeGroup) {
    const Archive& a = load_legion_archive();
    ASSERT_EQ(a.models.size(), legion_creature_count);
    ASSERT_EQ(a.species.size(), legion_creature_count);
    uint32_t shapes = 0;
    std::set<std::string> ids;
    for (size_t i = 0; i < a.models.size(); ++i) {
        const Model& m = a.models[i];
        const Row& s = a.species[i];
        ASSERT_EQ(m.id, s.id);
        ASSERT_EQ(m.height, s.height);
        ASSERT_TRUE(m.legion);
        ASSERT_EQ(m.material, i);
        ASSERT_EQ(m.first_shape, shapes) << m.id;
        ASSERT_TRUE(ids.insert(m.id).second) << m.id;
        for (const auto& b : m.bones)
            shapes += b.shape ? 1 : 0;
        for (const char* clip : {"idle", "walk", "attack", "hurt", "death"})
            ASSERT_NE(find_clip(m, clip), nullptr) << m.id << " " << clip;
        ASSERT_FALSE(s.attacks.empty());
        ASSERT_EQ(s.attacks[0], "attack");
        for (const auto& attack : s.attacks)
            ASSERT_NE(find_clip(m, attack), nullptr) << m.id << " " << attack;
        ASSERT_EQ(s.hell, std::find(s.zones.begin(), s.zones.end(), "hell") != s.zones.end());
        ASSERT_TRUE(s.walk < s.run);
        if (s.family == "fish") {
            ASSERT_EQ(s.swim, "aquatic");
        }
    }
    EXPECT_EQ(shapes, 21711u);
    EXPECT_EQ(&legion_species(), &load_legion_archive().species);

    uint32_t animated = 0;
    for (const Model& m : animated_models()) {
        ASSERT_EQ(m.first_shape, animated) << m.id;
        for (const auto& b : m.bones)
            animated += b.shape ? 1 : 0;
    }
    EXPECT_EQ(animated, 3211u);
    // Names other code asks for.
    for (const char* name : {"seagull", "ranger", "sea-crab"})
        EXPECT_EQ(animated_model(name).id, name);
    EXPECT_EQ(animated_model(a.models[7].id).id, a.models[7].id);  // found in the second archive
    EXPECT_EQ(test::panic_message([] { animated_model("no-such"); }), "animated model no-such is not baked");
}

// The archive's 552 models, every id once, in their id groups: vehicles, guns, spacecraft, ship
// parts, cosmetics, trees, stones, arsenal and sea models.
TEST(EmbeddedArchives, ModelIdsFallInTheirPrefixGroups) {
    const std::pair<std::string_view, size_t> groups[] = {
        {"veh-", 123}, {"gun-", 100}, {"craft-", 94}, {"shippart-", 49}, {"cosm-", 29},
        {"tree-", 22}, {"stone-", 12}, {"arsenal-", 10}, {"sea-", 8},
    };
    std::map<std::string_view, size_t> counted;
    std::set<std::string> ids;
    for (const Model& m : animated_models()) {
        EXPECT_TRUE(ids.insert(m.id).second) << m.id << " twice";
        for (const auto& [prefix, n] : groups)
            counted[prefix] += m.id.starts_with(prefix);
    }
    EXPECT_EQ(ids.size(), 552u);
    for (const auto& [prefix, n] : groups)
        EXPECT_EQ(counted[prefix], n) << prefix;
}

// The generator writes the records through the descriptors the reader uses: the embedded text
// is exactly what those descriptors write back. Every animated model draws from an animated
// figure page, and the stone models of the ground props are there with a shaped first bone.
// The loaded archives live all game long: every list and text in them holds just its contents.
TEST(EmbeddedArchives, LoadedRecordsKeepNoSpareRoom) {
    size_t spare = 0, lists = 0;
    const auto list = [&](const auto& v) {
        spare += (v.capacity() - v.size()) * sizeof(v[0]);
        ++lists;
    };
    const auto text = [&](const std::string& s) {
        spare += s.capacity() - std::max(s.size(), std::string().capacity());
    };
    const auto model = [&](const Model& m) {
        text(m.id);
        list(m.bones);
        for (const Bone& b : m.bones)
            text(b.name);
        list(m.clips);
        for (const Clip& c : m.clips) {
            text(c.name);
            list(c.channels);
            for (const Channel& ch : c.channels)
                list(ch.keys);
            list(c.events);
            for (const ClipEvent& e : c.events) {
                text(std::get<1>(e));
                text(std::get<2>(e));
            }
        }
    };
    for (const Model& m : animated_models())
        model(m);
    list(animated_models());
    const Archive& a = load_legion_archive();
    list(a.models);
    list(a.species);
    for (const Model& m : a.models)
        model(m);
    for (const Row& r : a.species) {
        for (const std::string* s :
             {&r.id, &r.name, &r.family, &r.archetype, &r.temper, &r.swim, &r.voice, &r.drops, &r.when})
            text(*s);
        for (const auto* l : {&r.attacks, &r.zones, &r.caves, &r.seas, &r.worlds}) {
            list(*l);
            for (const std::string& s : *l)
                text(s);
        }
    }
    EXPECT_GT(lists, 50000u);
    EXPECT_EQ(spare, 0u);
}

TEST(EmbeddedArchives, AnimatedArchiveIsTheRecordsWrittenBack) {
    const std::string text = embedded_animated_archive();
    auto decoded = decode_animated_archive(text);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(base::json::to_compact(AnimatedArchive{*decoded}), text);
    for (const Model& m : *decoded) {
        const uint32_t code = m.material & 0xFFFF;
        EXPECT_TRUE((code >= 168 && code <= 199) || (code >= 256 && code <= 319) ||
                    (code >= 430 && code <= 493))
            << m.id << " " << m.material;
    }
    for (const char* name : {"stone-round-cobbles", "stone-pointed-crag", "stone-volcanic-dark"}) {
        const Model& m = animated_model(name);
        ASSERT_FALSE(m.bones.empty()) << name;
        EXPECT_TRUE(bone_shape_id(m, 0).has_value()) << name;
    }
}

// The props drawn on the plain prop surface show their vertex colours as linear values, and the
// cave, sea and sea-life shapes multiply their pages by theirs: a colour picked by eye must reach
// the vertices converted, or the prop shows pale and washed out.
TEST(EmbeddedArchives, PlainPropsCarryTheirColoursAsLinearValues) {
    const ShapeAtlas& atlas = shape_atlas();
    const uint32_t fixture = atlas.first.first_fixture_shape;
    struct Case {
        const char* what;
        uint32_t shape;
        std::array<float, 3> picked;  // the display colour it was made in
    };
    const Case cases[] = {
        {"barrel", 2, {0.55f, 0.36f, 0.2f}},
        {"crate", 3, {0.62f, 0.46f, 0.28f}},
        {"green wheat", fixture, {0.35f, 0.65f, 0.2f}},
        {"ripe wheat", fixture + 2, {0.85f, 0.72f, 0.3f}},
        {"held lantern iron", fixture + 4, {0.2f, 0.2f, 0.22f}},
        {"held lantern glass", fixture + 4, {1.0f, 0.85f, 0.5f}},
        {"swinging lamp ring", fixture + 5, {0.2f, 0.2f, 0.22f}},
        {"torch wood", fixture + 6, {0.5f, 0.35f, 0.2f}},
        {"kelp", atlas.first.first_sea_decor_shape + 1, {0.25f, 0.45f, 0.18f}},
    };
    for (const Case& c : cases) {
        const OrganicShape& shape = atlas.shapes.at(c.shape - 1);
        ASSERT_FALSE(shape.vertices.empty()) << c.what;
        const auto has = [&](const std::array<float, 3>& want) {
            for (const ShapeVertex& v : shape.vertices)
                if (std::fabs(v.shade[0] - want[0]) < 2e-3f && std::fabs(v.shade[1] - want[1]) < 2e-3f &&
                    std::fabs(v.shade[2] - want[2]) < 2e-3f)
                    return true;
            return false;
        };
        std::array<float, 3> shown{};
        for (size_t k = 0; k < 3; ++k)
            shown[k] = std::pow(c.picked[k], 2.2f);
        EXPECT_TRUE(has(shown)) << c.what << ": the picked colour in linear light";
        EXPECT_FALSE(has(c.picked)) << c.what << ": the picked colour as it was";
    }
    // The cave props, the sea decoration and the sea life tint their pages in the same linear
    // shading: their eye-picked colours (values up to 0.95) arrive converted, none brighter than
    // 0.95^2.2 = 0.89 in any channel.
    struct Range {
        const char* what;
        uint32_t first, end;
    };
    const Range ranges[] = {
        {"cave props", atlas.first.first_cave_prop_shape, atlas.first.first_fixture_shape},
        {"sea decoration", atlas.first.first_sea_decor_shape, atlas.first.first_flora_prop_shape},
        {"sea life", atlas.first.first_sea_life_shape, atlas.first.first_creature_shape},
    };
    for (const Range& r : ranges) {
        ASSERT_LT(r.first, r.end) << r.what;
        float brightest = 0.0f;
        for (uint32_t id = r.first; id < r.end; ++id)
            for (const ShapeVertex& v : atlas.shapes.at(id - 1).vertices)
                brightest = std::max({brightest, v.shade[0], v.shade[1], v.shade[2]});
        EXPECT_GT(brightest, 0.3f) << r.what;
        EXPECT_LT(brightest, 0.9f) << r.what;
    }
    // The energy weapons' bodies are mid-dark metal, not pale.
    float darkest = 1.0f;
    for (const ShapeVertex& v : atlas.shapes.at(atlas.first.first_energy_shape - 1).vertices)
        darkest = std::min(darkest, std::max({v.shade[0], v.shade[1], v.shade[2]}));
    EXPECT_LT(darkest, 0.25f);
}

// The beam pistol as held (the grip at the origin, pointing along -z, the muzzle 0.1763 above the
// grip): a slim slide, ending just behind the grip so that the eye
// behind it is not faced with a slab, and its sights standing above the slide.
TEST(EmbeddedArchives, TheBeamPistolIsASlimSlideOverItsGrip) {
    const ShapeAtlas& atlas = shape_atlas();
    const BakedEnergyModel* beam = baked_energy_model("ew-001-lumen-beam");
    ASSERT_TRUE(beam && beam->muzzle);
    const glm::mat4 pose = held_energy_pose(held_energy_span(6.0f, false));
    float back = -1.0f, half = 0.0f, top = -1.0f, front = 1.0f;
    for (const ShapeVertex& v : atlas.shapes.at(atlas.first.first_energy_shape + beam->shape - 1).vertices) {
        const glm::vec4 p = pose * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f);
        back = std::max(back, p.z);
        front = std::min(front, p.z);
        half = std::max(half, std::abs(p.x));
        top = std::max(top, p.y);
    }
    const auto [mx, my, mz] = *beam->muzzle;
    EXPECT_NEAR(front, mz, 0.01f) << "the emitter ends at the muzzle";
    EXPECT_GT(back, 0.0425f) << "past the grip's back";
    EXPECT_LT(back, 0.05f);
    EXPECT_LT(half, 0.0205f) << "the slide 0.028 wide with its glowing strip on the right";
    EXPECT_GT(top, my + 0.02f) << "the sights and fins";
    EXPECT_LT(top, my + 0.031f);
}

}  // namespace
}  // namespace mf::models
