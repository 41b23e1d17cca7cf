// Read and write throughput of our JSON engine and of nlohmann-json on one save-like document
// of about 1 MB: nested records, many floats, arrays of small records.
#include <benchmark/benchmark.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "base/hash.h"
#include "base/json.h"

namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
    static void to_json(json& out, const std::optional<T>& v) {
        if (v)
            out = *v;
        else
            out = nullptr;
    }
    static void from_json(const json& in, std::optional<T>& v) {
        if (in.is_null())
            v.reset();
        else
            v = in.get<T>();
    }
};
template <>
struct adl_serializer<glm::vec3> {
    static void to_json(json& out, const glm::vec3& v) { out = json::array({v.x, v.y, v.z}); }
    static void from_json(const json& in, glm::vec3& v) {
        for (int i = 0; i < 3; ++i)
            v[i] = in.at(static_cast<size_t>(i)).get<float>();
    }
};
template <>
struct adl_serializer<glm::mat4> {
    static void to_json(json& out, const glm::mat4& m) {
        out = json::array();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                out.push_back(m[c][r]);
    }
    static void from_json(const json& in, glm::mat4& m) {
        for (int i = 0; i < 16; ++i)
            m[i / 4][i % 4] = in.at(static_cast<size_t>(i)).get<float>();
    }
};
}  // namespace nlohmann

namespace bj {

namespace j = mf::base::json;

enum class Item : uint8_t { Stone, Dirt, Torch, Plank, Coal, Iron };
constexpr std::array<std::string_view, 6> json_names(j::Tag<Item>) {
    return {"Stone", "Dirt", "Torch", "Plank", "Coal", "Iron"};
}

struct Stack {
    Item item{};
    uint16_t amount = 0;
};
constexpr auto json_record(j::Tag<Stack>) {
    return j::record<Stack>("Stack", j::field<&Stack::item>("item"), j::field<&Stack::amount>("amount"));
}

struct LooseBlock {
    glm::vec3 position{0.0f};
    Item block{};
    uint16_t amount = 0;
    float velocity = 0;
    std::array<float, 2> lateral{};
    float age = 0;
    float spin = 0;
    std::optional<Item> item;
};
constexpr auto json_record(j::Tag<LooseBlock>) {
    return j::record<LooseBlock>(
        "LooseBlock", j::field<&LooseBlock::position>("position"), j::field<&LooseBlock::block>("block"),
        j::field<&LooseBlock::amount>("amount"), j::field<&LooseBlock::velocity>("velocity"),
        j::field<&LooseBlock::lateral>("lateral"), j::field<&LooseBlock::age>("age"),
        j::field<&LooseBlock::spin>("spin"), j::field<&LooseBlock::item>("item").omit_when_none());
}

struct Body {
    uint64_t id = 0;
    std::string model;
    std::vector<std::optional<glm::mat4>> bones;
    std::array<float, 4> tint{};
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0;
    bool limb = false;
    std::vector<std::pair<uint16_t, glm::vec3>> flop;
    uint8_t stage = 0;
};
constexpr auto json_record(j::Tag<Body>) {
    return j::record<Body>("Body", j::field<&Body::id>("id"), j::field<&Body::model>("model"),
                           j::field<&Body::bones>("bones"), j::field<&Body::tint>("tint"),
                           j::field<&Body::position>("position"), j::field<&Body::velocity>("velocity"),
                           j::field<&Body::age>("age"), j::field<&Body::limb>("limb"),
                           j::field<&Body::flop>("flop"), j::field<&Body::stage>("stage"));
}

struct Save {
    uint32_t format = 0;
    glm::vec3 position{0.0f};
    float yaw = 0, pitch = 0, health = 0;
    double time = 0;
    std::string mode;
    std::vector<std::optional<Stack>> bar;
    std::vector<LooseBlock> loose;
    std::vector<Body> bodies;
    std::vector<std::array<int32_t, 3>> pads;
};
constexpr auto json_record(j::Tag<Save>) {
    return j::record<Save>(
        "GameSave", j::field<&Save::format>("format"), j::field<&Save::position>("position"),
        j::field<&Save::yaw>("yaw"), j::field<&Save::pitch>("pitch"), j::field<&Save::health>("health"),
        j::field<&Save::time>("time"), j::field<&Save::mode>("mode"), j::field<&Save::bar>("bar"),
        j::field<&Save::loose>("loose"), j::field<&Save::bodies>("bodies"), j::field<&Save::pads>("pads"));
}

// nlohmann's side of the same types.
NLOHMANN_JSON_SERIALIZE_ENUM(Item, {{Item::Stone, "Stone"},
                                    {Item::Dirt, "Dirt"},
                                    {Item::Torch, "Torch"},
                                    {Item::Plank, "Plank"},
                                    {Item::Coal, "Coal"},
                                    {Item::Iron, "Iron"}})
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Stack, item, amount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Body, id, model, bones, tint, position, velocity, age, limb, flop, stage)

void to_json(nlohmann::json& out, const LooseBlock& b) {
    out = nlohmann::json{{"position", b.position}, {"block", b.block},     {"amount", b.amount},
                         {"velocity", b.velocity}, {"lateral", b.lateral}, {"age", b.age},
                         {"spin", b.spin}};
    if (b.item) out["item"] = *b.item;
}
void from_json(const nlohmann::json& in, LooseBlock& b) {
    in.at("position").get_to(b.position);
    in.at("block").get_to(b.block);
    in.at("amount").get_to(b.amount);
    in.at("velocity").get_to(b.velocity);
    in.at("lateral").get_to(b.lateral);
    in.at("age").get_to(b.age);
    in.at("spin").get_to(b.spin);
    if (auto it = in.find("item"); it != in.end() && !it->is_null()) b.item = it->get<Item>();
}

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Save, format, position, yaw, pitch, health, time, mode, bar, loose, bodies,
                                   pads)

}  // namespace bj

namespace {

using namespace bj;

// A deterministic document of about 1 MB in pretty form.
Save make_save() {
    uint64_t state = 42;
    auto next = [&] {
        state = mf::base::splitmix64(state);
        return state;
    };
    auto unit = [&] { return static_cast<float>(next() >> 40) / static_cast<float>(1u << 24); };
    auto coord = [&] { return (unit() - 0.5f) * 4000.0f; };
    auto item = [&] { return static_cast<Item>(next() % 6); };

    Save s;
    s.format = 7;
    s.position = {coord(), coord(), coord()};
    s.yaw = unit() * 6.28f;
    s.pitch = unit() - 0.5f;
    s.health = 20.0f;
    s.time = 123456.789;
    s.mode = "Survival";
    for (int i = 0; i < 36; ++i) {
        if (next() % 3)
            s.bar.push_back(Stack{item(), static_cast<uint16_t>(next() % 64 + 1)});
        else
            s.bar.push_back(std::nullopt);
    }
    for (int i = 0; i < 1500; ++i) {
        LooseBlock b;
        b.position = {coord(), coord(), coord()};
        b.block = item();
        b.amount = static_cast<uint16_t>(next() % 64);
        b.velocity = unit();
        b.lateral = {unit(), unit()};
        b.age = unit() * 300.0f;
        b.spin = unit();
        if (next() % 2) b.item = item();
        s.loose.push_back(b);
    }
    for (int i = 0; i < 270; ++i) {
        Body b;
        b.id = next();
        b.model = "wolf_" + std::to_string(i % 7);
        for (int k = 0; k < 4; ++k) {
            if (k == 3) {
                b.bones.push_back(std::nullopt);
                continue;
            }
            glm::mat4 m(1.0f);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                    m[c][r] = unit();
            b.bones.push_back(m);
        }
        b.tint = {unit(), unit(), unit(), 1.0f};
        b.position = {coord(), coord(), coord()};
        b.velocity = {unit(), unit(), unit()};
        b.age = unit() * 60.0f;
        b.limb = next() % 2;
        for (int k = 0; k < 3; ++k)
            b.flop.push_back({static_cast<uint16_t>(next() % 100), {unit(), unit(), unit()}});
        b.stage = static_cast<uint8_t>(next() % 4);
        s.bodies.push_back(std::move(b));
    }
    for (int i = 0; i < 1500; ++i) {
        s.pads.push_back({static_cast<int32_t>(next() % 20000) - 10000, static_cast<int32_t>(next() % 256),
                          static_cast<int32_t>(next() % 20000) - 10000});
    }
    return s;
}

const Save& save() {
    static const Save s = make_save();
    return s;
}
const std::string& pretty_text() {
    static const std::string t = j::to_pretty(save());
    return t;
}

// Takes the pieces as a file would, without keeping them.
struct CountingSink final : j::Sink {
    size_t bytes = 0;
    mf::Result<void> write(std::string_view piece) override {
        bytes += piece.size();
        benchmark::DoNotOptimize(piece.data());
        return {};
    }
};

void BM_Ours_WritePretty(benchmark::State& st) {
    CountingSink sink;
    for (auto _ : st) {
        auto r = j::write_pretty(save(), sink);
        benchmark::DoNotOptimize(r);
    }
    st.SetBytesProcessed(static_cast<int64_t>(sink.bytes));
}

void BM_Ours_WritePrettyString(benchmark::State& st) {
    size_t bytes = 0;
    for (auto _ : st) {
        std::string out = j::to_pretty(save());
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Ours_WriteCompact(benchmark::State& st) {
    size_t bytes = 0;
    std::string out;
    for (auto _ : st) {
        out.clear();
        j::write_compact(save(), out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Ours_ReadRecord(benchmark::State& st) {
    const std::string& text = pretty_text();
    for (auto _ : st) {
        auto r = j::from_text<Save>(text);
        if (!r) st.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(r);
    }
    st.SetBytesProcessed(static_cast<int64_t>(text.size() * st.iterations()));
}

void BM_Ours_ParseTree(benchmark::State& st) {
    const std::string& text = pretty_text();
    for (auto _ : st) {
        auto r = j::parse(text);
        benchmark::DoNotOptimize(r);
    }
    st.SetBytesProcessed(static_cast<int64_t>(text.size() * st.iterations()));
}

void BM_Nlohmann_WritePretty(benchmark::State& st) {
    size_t bytes = 0;
    for (auto _ : st) {
        const nlohmann::json tree = save();
        std::string out = tree.dump(2);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Nlohmann_WriteCompact(benchmark::State& st) {
    size_t bytes = 0;
    for (auto _ : st) {
        const nlohmann::json tree = save();
        std::string out = tree.dump();
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Nlohmann_ReadRecord(benchmark::State& st) {
    const std::string& text = pretty_text();
    for (auto _ : st) {
        Save s = nlohmann::json::parse(text).get<Save>();
        benchmark::DoNotOptimize(s);
    }
    st.SetBytesProcessed(static_cast<int64_t>(text.size() * st.iterations()));
}

void BM_Nlohmann_ParseTree(benchmark::State& st) {
    const std::string& text = pretty_text();
    for (auto _ : st) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    st.SetBytesProcessed(static_cast<int64_t>(text.size() * st.iterations()));
}

BENCHMARK(BM_Ours_WritePretty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_WritePrettyString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_WriteCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ReadRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ParseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_WritePretty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_WriteCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_ReadRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_ParseTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf("document: %zu bytes pretty, %zu bytes compact\n", pretty_text().size(),
                j::to_compact(save()).size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
