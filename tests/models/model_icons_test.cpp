// The sheet's vehicle and spacecraft icons, rendered from the archive's models or from boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model_render.h"
#include "models/props/named_props.h"

namespace mf::icons {
namespace {

std::string_view model_icon_manifest() {
    return embedded_model_icon_manifest();
}

TEST(ModelIcons, NamesMapToTheirArchiveModels) {
    EXPECT_EQ(icon_model_id("vehicle:city_hatch"), "veh-city_hatch");
    EXPECT_EQ(icon_model_id("craft:wasp"), "craft-wasp");
    EXPECT_EQ(icon_model_id("ship:brig"), "");
    EXPECT_EQ(icon_model_id("vehicle"), "");
    const std::vector<std::string> names = model_icon_names(model_icon_manifest());
    ASSERT_EQ(names.size(), 235u);
    EXPECT_EQ(names.front(), "vehicle:city_hatch");
    size_t vehicles = 0;
    while (vehicles < names.size() && names[vehicles].starts_with("vehicle:"))
        ++vehicles;
    EXPECT_EQ(vehicles, 123u);
    for (size_t i = vehicles; i < names.size(); ++i)
        EXPECT_TRUE(names[i].starts_with("craft:")) << names[i];
    EXPECT_TRUE(model_icon_names("{\"size\": 96}").empty());
    EXPECT_TRUE(model_icon_names("not a manifest").empty());
}

// Every icon whose model the archive holds is that model, fitted into the cell inside its
// margin and centred; the same pixels each time. Without the model there is no picture.
TEST(ModelIcons, EachModelFillsItsCellCentred) {
    const std::vector<std::string> names = model_icon_names(model_icon_manifest());
    size_t rendered = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string id = icon_model_id(names[i]);
        const auto picture = render_model_icon(id, 96);
        if (!models::find_archive_model(id)) {
            EXPECT_FALSE(picture) << id;
            continue;
        }
        ASSERT_TRUE(picture) << id;
        ++rendered;
        ASSERT_EQ(picture->size, 96u);
        ASSERT_EQ(picture->rgba.size(), 96u * 96u * 4u);
        int x0 = 96, y0 = 96, x1 = -1, y1 = -1;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                if (picture->rgba[size_t(y * 96 + x) * 4 + 3] != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << id;
        // A margin of 8 % on each side; the larger side spans the rest.
        EXPECT_GE(x0, 6) << id;
        EXPECT_GE(y0, 6) << id;
        EXPECT_LE(x1, 89) << id;
        EXPECT_LE(y1, 89) << id;
        EXPECT_GE(std::max(x1 - x0, y1 - y0), 78) << id;
        EXPECT_NEAR(0.5f * float(x0 + x1), 47.5f, 1.5f) << id;
        EXPECT_NEAR(0.5f * float(y0 + y1), 47.5f, 1.5f) << id;
        EXPECT_EQ(render_model_icon(id, 96)->rgba, picture->rgba) << id;
    }
    EXPECT_GE(rendered, 123u) << "every vehicle has its model";
    EXPECT_FALSE(render_model_icon("veh-no-such-vehicle", 96));
}

// Every energy weapon and gadget has a picture of its baked shape, fitted and centred like the
// model icons and the same each time; no two gadgets and no two differently coloured weapons of a
// family look alike; there is no picture past the last row.
TEST(ModelIcons, EnergyItemsArePicturesOfTheirShapes) {
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t row = 0; row < 111; ++row) {
        const auto picture = render_energy_icon(row, 96);
        ASSERT_TRUE(picture) << row;
        int x0 = 96, y0 = 96, x1 = -1, y1 = -1;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                if (picture->rgba[size_t(y * 96 + x) * 4 + 3] != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << row;
        EXPECT_GE(std::min(x0, y0), 6) << row;
        EXPECT_LE(std::max(x1, y1), 89) << row;
        EXPECT_GE(std::max(x1 - x0, y1 - y0), 78) << row;
        EXPECT_NEAR(0.5f * float(x0 + x1), 47.5f, 1.5f) << row;
        EXPECT_NEAR(0.5f * float(y0 + y1), 47.5f, 1.5f) << row;
        EXPECT_EQ(render_energy_icon(row, 96)->rgba, picture->rgba) << row;
        pictures.push_back(picture->rgba);
    }
    for (uint32_t a = 100; a < 111; ++a)
        for (uint32_t b = a + 1; b < 111; ++b)
            EXPECT_NE(pictures[a], pictures[b]) << "gadgets " << a - 100 << " and " << b - 100;
    // The first two beam weapons, a crimson pistol and an emerald gun.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_FALSE(render_energy_icon(111, 96));
}

// A type drawn from boxes is seen, lit and fitted as the models are: a long grey hull with a red
// fin fills the cell inside its margin, centred, its faces grey and its fin red; boxes without
// volume draw nothing.
TEST(ModelIcons, BoxesFillTheirCellCentredInTheirColours) {
    const IconBox hull{{-1.0f, 0.0f, -4.0f}, {1.0f, 1.0f, 4.0f}, {0.5f, 0.5f, 0.5f}};
    const IconBox fin{{-0.1f, 1.0f, 2.0f}, {0.1f, 2.0f, 4.0f}, {0.8f, 0.05f, 0.05f}};
    const std::vector<IconBox> boxes{hull, fin};
    const auto picture = render_box_icon(boxes, 96);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->rgba.size(), 96u * 96u * 4u);
    int x0 = 96, y0 = 96, x1 = -1, y1 = -1, grey = 0, red = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const uint8_t* p = &picture->rgba[size_t(y * 96 + x) * 4];
            if (p[3] == 0) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            if (p[3] != 255) continue;
            // Lit between 0.42 and 1.04 of the colour as shown (0.5 linear shows as 186).
            if (p[0] == p[1] && p[1] == p[2]) {
                EXPECT_GE(p[0], 77) << x << "," << y;
                EXPECT_LE(p[0], 194) << x << "," << y;
                ++grey;
            } else if (p[0] > 2 * p[1] && p[1] == p[2]) {
                ++red;
            }
        }
    EXPECT_GE(x0, 6);
    EXPECT_GE(y0, 6);
    EXPECT_LE(x1, 89);
    EXPECT_LE(y1, 89);
    EXPECT_GE(std::max(x1 - x0, y1 - y0), 78);
    EXPECT_NEAR(0.5f * float(x0 + x1), 47.5f, 1.5f);
    EXPECT_NEAR(0.5f * float(y0 + y1), 47.5f, 1.5f);
    EXPECT_GT(grey, 1000);
    EXPECT_GT(red, 20);
    EXPECT_EQ(render_box_icon(boxes, 96)->rgba, picture->rgba);
    const std::vector<IconBox> flat{{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}};
    EXPECT_FALSE(render_box_icon(flat, 96));
    EXPECT_FALSE(render_box_icon({}, 96));
}

}  // namespace
}  // namespace mf::icons
