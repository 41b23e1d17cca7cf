#include "probe/shared/report_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace mf::probe {
namespace {

using base::json::Value;

TEST(ReportConversions, MediansTakeTheUpperMiddleSampleAndRoundToThousandths) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Series series;
        float median;
    };
    const Case cases[] = {
        {{3, 1, 2, 5}, 3.0f}, {{7}, 7.0f},         {{}, 0.0f},
        {{2, 1}, 2.0f},       {{nan, 1, 2}, 2.0f}, {{-1, -3, -2}, -2.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(series_median(c.series), c.median) << testing::PrintToString(c.series);

    EXPECT_EQ(quantize_to(1.23456f, 0.001f), std::round(1.23456f / 0.001f) * 0.001f);
    EXPECT_EQ(quantize_to(0.0004f, 0.001f), 0.0f);
    EXPECT_EQ(quantize_to(-0.75f, 0.5f), -1.0f);  // halves away from zero
    EXPECT_EQ(quantize_to(2.345f, 0.01f), std::round(2.345f / 0.01f) * 0.01f);
}

TEST(ReportConversions, PairedAndMappedSeriesBecomeEntriesInTheirOrder) {
    const std::vector<std::string> names{"b", "a", "c"};
    // The shorter list ends the pairing.
    const auto paired = median_record(names, {{0.0004f}, {3, 1, 2}});
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired[0].first, "b");
    EXPECT_EQ(paired[0].second, Value(0.0));
    EXPECT_EQ(paired[1].second, Value(double(quantize_to(2.0f, 0.001f))));
    EXPECT_EQ(median_record(NamedSeries{{"z", {1}}, {"y", {}}}).front().first, "y");

    // A median of 0.0004 rounds to 0 and is not positive; the next one is taken.
    const auto first = first_positive_median(names, {{0.0004f}, {0.5f}, {9}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, "a");
    EXPECT_FALSE(first_positive_median(names, {{0.0f}, {-1.0f}}));
    const auto above = first_median_above(NamedSeries{{"a", {0.05f}}, {"b", {0.051f}}, {"c", {1}}});
    ASSERT_TRUE(above);
    EXPECT_EQ(above->first, "b");
    EXPECT_FALSE(first_median_above(NamedSeries{{"a", {0.04f}}}));

    // With no runs the totals are divided by 1.
    const auto means = per_run_means({{"x", 3.0f}}, 0);
    EXPECT_EQ(means.front().second, Value(double(quantize_to(3.0f, 0.001f))));
    EXPECT_EQ(per_run_means({{"x", 3.0f}}, 4).front().second, Value(double(quantize_to(0.75f, 0.001f))));

    const float values[] = {1.234f, std::numeric_limits<float>::infinity()};
    const auto rounded = rounded_values(names, values);
    ASSERT_EQ(rounded.size(), 2u);
    EXPECT_EQ(rounded[0].second, Value(double(quantize_to(1.234f, 0.01f))));
    EXPECT_TRUE(rounded[1].second.is_null());
    EXPECT_EQ(plain_values(names, values)[0].second, Value(double(1.234f)));

    const auto stats = frame_statistics(NamedSeries{{"run", {3, 1, 2}}, {"none", {}}});
    EXPECT_TRUE(stats[0].second.is_null());
    EXPECT_NE(stats[1].second.find("p95"), nullptr);

    const std::pair<uint8_t, double> pairs[] = {{2, 0.5}, {7, std::nan("")}};
    EXPECT_EQ(base::json::to_compact(index_pairs(pairs)), "[[2,0.5],[7,null]]");
}

std::vector<std::byte> wav(uint32_t frames) {
    std::vector<std::byte> b;
    auto put = [&](const void* p, size_t n) {
        const auto* c = static_cast<const std::byte*>(p);
        b.insert(b.end(), c, c + n);
    };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    u32(36 + frames * 2);
    put("WAVE", 4);
    put("fmt ", 4);
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    put("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(i * 100));
    return b;
}

TEST(ReportConversions, ASoundSetStopsAtItsFirstBrokenFileAndNamesIt) {
    std::vector<std::pair<std::string, std::vector<std::byte>>> files{{"ding", wav(8)}, {"thud", wav(4)}};
    auto good = sound_set(files);
    ASSERT_TRUE(good) << good.error().chain();
    ASSERT_EQ(good->size(), 2u);
    EXPECT_EQ((*good)[1].name, "thud");

    files.insert(files.begin() + 1, {"broken", std::vector<std::byte>(40, std::byte{0})});
    auto bad = sound_set(files);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().chain().find("Morrowfen sound broken"), std::string::npos) << bad.error().chain();
}

TEST(ReportConversions, FloraEntriesGiveWholePropsPerHectareAndNullWithoutCells) {
    const auto entries =
        flora_props_entries({{"forest", {10, 3, 5}}, {"bare", {0, 0, 0}}, {"wide", {100, 50, 1}}});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(*entries[2].second.find("props_per_ha"), Value(35.0));  // 50 / 1.44 = 34.7
    EXPECT_EQ(entries[0].first, "bare");
    EXPECT_TRUE(entries[0].second.find("props_per_ha")->is_null());
    EXPECT_EQ(base::json::to_compact(entries[1].second),
              R"({"cells":10,"props":3,"props_per_ha":21.0,"species":5})");
}

TEST(ReportConversions, MaterialRowsRoundTheNearestAndMedianDistances) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> distances;
        Value nearest, median;
    };
    const Case cases[] = {
        {{3.4f, 9.6f, 12.2f}, Value(3.0), Value(10.0)},
        {{1, 2, 3, 4}, Value(1.0), Value(3.0)},
        {{nan, 2.5f}, Value(3.0), Value(nullptr)},  // NaN sorts last: the median of two is the NaN
        {{10.4f, 20.6f}, Value(10.0), Value(21.0)},
    };
    for (const Case& c : cases) {
        const MaterialStats e{7, c.distances.size(), 36, c.distances};
        const auto rows = material_rows(std::span(&e, 1));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(*rows[0].find("nearest_m"), c.nearest) << testing::PrintToString(c.distances);
        EXPECT_EQ(*rows[0].find("median_m"), c.median) << testing::PrintToString(c.distances);
        EXPECT_EQ(*rows[0].find("triangles"), Value(36));
    }
    // Whole metres are written as floats.
    const MaterialStats e{1, 1, 12, {3.0f}};
    EXPECT_EQ(base::json::to_compact(material_rows(std::span(&e, 1))[0]),
              R"({"material":1,"median_m":3.0,"nearest_m":3.0,"parts":1,"triangles":12})");
}

}  // namespace
}  // namespace mf::probe
