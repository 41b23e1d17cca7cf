// The heights scene's expectations on a survey report, in their order.
#include "probe/terrain/hauteur.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace mf::probe {
namespace {

using base::json::Value;

Value report(Value summit_height, Value landmarks, Value far, Value chunks) {
    Value::Object r{{"landmarks", std::move(landmarks)},
                    {"far_map_heights", std::move(far)},
                    {"chunk", std::move(chunks)}};
    if (!summit_height.is_null())
        r.emplace("summits",
                  Value::Array{Value::Object{{"height", std::move(summit_height)}, {"x", 0}, {"z", 0}}});
    return r;
}

Value tables(std::initializer_list<Value> heights, const char* kind = "titan-tablelands") {
    Value::Array a;
    for (const Value& h : heights)
        a.push_back(Value::Object{{"kind", kind}, {"max_height", h}});
    return a;
}

Value far_errors(std::initializer_list<double> errors) {
    Value::Array a;
    for (const double e : errors)
        a.push_back(Value::Object{{"x", 1}, {"error_m", e}});
    return a;
}

Value grow(double ms) {
    return Value::Object{{"spawn_lowland", Value::Object{{"grow_ms", ms}}}};
}

TEST(HauteurProbe, ChecksInOrderWithTheirMessages) {
    const Value good_tables = tables({281});
    struct Case {
        const char* what;
        Value r;
        std::string message;  // empty: passes
    };
    const Case cases[] = {
        {"all good", report(300, good_tables, far_errors({6.0, 0.2}), grow(399.9)), ""},
        {"summit 299", report(299, good_tables, far_errors({}), grow(1)),
         "No great range: the highest summit is 299 m"},
        {"no summits", report(nullptr, good_tables, far_errors({}), grow(1)),
         "No great range: the highest summit is 0 m"},
        {"a float summit", report(300.0, good_tables, far_errors({}), grow(1)),
         "No great range: the highest summit is 0 m"},
        {"no tablelands", report(400, Value::Array{}, far_errors({}), grow(1)), "Titan tables only 0 m"},
        {"the highest tablelands count", report(400, tables({250, 281}), far_errors({}), grow(1)), ""},
        {"one low tableland", report(400, tables({279}), far_errors({}), grow(1)), "Titan tables only 279 m"},
        {"a kind in capitals", report(400, tables({300}, "Titan-tablelands"), far_errors({}), grow(1)),
         "Titan tables only 0 m"},
        {"a trailing space", report(400, tables({300}, "titan-tablelands "), far_errors({}), grow(1)),
         "Titan tables only 0 m"},
        {"far map 6.01", report(400, good_tables, far_errors({1.0, 6.01}), grow(1)),
         "Far map height off: {\"error_m\":6.01,\"x\":1}"},
        {"far map without error", report(400, good_tables, Value::Array{Value::Object{{"x", 2}}}, grow(1)),
         "Far map height off: {\"x\":2}"},
        {"chunk 400", report(400, good_tables, far_errors({}), grow(400.0)),
         "Chunk spawn_lowland too slow: {\"grow_ms\":400.0}"},
        // Several misses report only the first.
        {"everything off", report(10, Value::Array{}, far_errors({50.0}), grow(900.0)),
         "No great range: the highest summit is 10 m"},
        // Missing or odd far-map and chunk values pass their checks.
        {"no far map, no chunks", report(400, good_tables, nullptr, "fast"), ""},
    };
    for (const Case& c : cases) {
        const Result<void> r = check_height_survey(c.r);
        if (c.message.empty()) {
            EXPECT_TRUE(r) << c.what << ": " << (r ? "" : r.error().chain());
        } else {
            ASSERT_FALSE(r) << c.what;
            EXPECT_EQ(r.error().chain(), c.message) << c.what;
        }
    }
}

}  // namespace
}  // namespace mf::probe
