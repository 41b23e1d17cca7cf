#include "probe/showcase/shot_list.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

TEST(ShotList, ObjectsAndArraysReadInDocumentOrder) {
    const auto shots = read_shot_list(R"([
      {"name": "harbour", "eye": [1, 2.5, -3], "target": [4, 5, 6], "fov": 1, "time": 120.5,
       "relative": true, "unknown": {"ignored": [1, 2]},
       "avatar": {"feet": [7, 8, 9], "lookout": [0.5, -1], "outfit": ["cape", "hat"], "on_ground": true,
                  "flying": true}},
      ["ridge", [0, 0, 0], [1, 1, 1], 0.75, 3, false, {"feet": [1, 2, 3], "lookout": [4, 5]}],
      {"time": 1, "fov": 2, "target": [0, 0, 0], "eye": [0, 0, 0], "name": "plain"}
    ]  )");
    ASSERT_TRUE(shots.has_value()) << shots.error().chain();
    ASSERT_EQ(shots->size(), 3u);
    const Shot& a = (*shots)[0];
    EXPECT_EQ(a.name, "harbour");
    EXPECT_EQ(a.eye, (std::array<float, 3>{1.0f, 2.5f, -3.0f}));
    EXPECT_EQ(a.time, 120.5f);
    EXPECT_TRUE(a.relative);
    ASSERT_TRUE(a.avatar.has_value());
    EXPECT_EQ(a.avatar->outfit, (std::vector<std::string>{"cape", "hat"}));
    EXPECT_TRUE(a.avatar->on_ground && a.avatar->flying);
    // An avatar with only its feet and look: no outfit, on the ground false, flying false.
    const Shot& b = (*shots)[1];
    EXPECT_EQ(b.name, "ridge");
    EXPECT_EQ(b.fov, 0.75f);
    ASSERT_TRUE(b.avatar.has_value());
    EXPECT_EQ(b.avatar->look, (std::array<float, 2>{4.0f, 5.0f}));
    EXPECT_TRUE(b.avatar->outfit.empty());
    EXPECT_FALSE(b.avatar->on_ground || b.avatar->flying);
    const Shot& c = (*shots)[2];
    EXPECT_FALSE(c.relative);
    EXPECT_FALSE(c.avatar.has_value());
    EXPECT_TRUE(read_shot_list(" [ ] \n\t\r").value().empty());
}

TEST(ShotList, BrokenDocumentsFailWhole) {
    struct Case {
        const char* text;
        const char* says;  // a part of the reader's message
    };
    const Case cases[] = {
        {R"([{"name": "a", "eye": [0,0,0], "target": [0,0,0], "fov": 1}])", "time"},
        {R"([{"name": "a", "eye": [0,0,0], "target": [0,0,0], "fov": 1, "time": 2, "fov": 3}])", "fov"},
        {R"([{"name": "a", "eye": [0,0,0], "target": [0,0,0], "fov": 1, "time": 2,
              "avatar": {"feet": [0,0,0]}}])",
         "look"},
        {R"([{"name": "a", "eye": [0,0,0], "target": [0,0,0], "fov": 1, "time": 2}] x)",
         "trailing characters"},
        {R"([] [])", "trailing characters"},
        {R"([{"name": "a", "eye": [0,0], "target": [0,0,0], "fov": 1, "time": 2}])", "line 1"},
        {R"([{"name": 3, "eye": [0,0,0], "target": [0,0,0], "fov": 1, "time": 2}])", "line 1"},
        {R"({"name": "a"})", "line 1"},
    };
    for (const Case& c : cases) {
        const auto r = read_shot_list(c.text);
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_NE(r.error().chain().find(c.says), std::string::npos) << c.text << " → " << r.error().chain();
    }
}

}  // namespace
}  // namespace mf::probe
