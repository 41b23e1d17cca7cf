// gen_models: writes the model data the game embeds: eleven "MFO2" shape archives, the flora quad
// table, the animated and creature model archives (JSON) and the "MFLT" creature tiles, each
// zstd-compressed ("<name>.zst"; the game decompresses them on first use), and the baked energy
// model table (plain JSON).
//   gen_models <output folder> <tree physics document> <flora catalogue> <cave catalogue>
//              <energy catalogue>
//   gen_models --craft-colliders <file>   (the craft collider document, kept in assets/catalogues)
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/json.h"
#include "crafts.h"
#include "modelgen.h"

namespace {

size_t packed_total = 0;

// Writes `name`.zst: one zstd frame that records its content size.
bool write_file(const std::filesystem::path& dir, const std::string& name, const void* data, size_t size) {
    std::vector<char> packed(ZSTD_compressBound(size));
    const size_t n = ZSTD_compress(packed.data(), packed.size(), data, size, 5);
    if (ZSTD_isError(n)) return false;
    packed_total += n;
    // A build output: written unsynced through the one safe writer.
    auto written = mf::base::write_file_atomic(
        dir / (name + ".zst"), mf::base::raw_bytes(std::string_view(packed.data(), n)), false);
    if (!written) std::fprintf(stderr, "gen_models: %s\n", written.error().chain().c_str());
    return written.has_value();
}

// The "layer" text of every record of the flora catalogue, in record order.
mf::Result<std::vector<std::string>> flora_layers(std::string_view text) {
    auto doc = mf::base::json::parse(text);
    if (!doc) return std::unexpected(doc.error());
    const auto* records = doc->as_array();
    if (!records) return std::unexpected(mf::Error("the flora catalogue is not a list"));
    std::vector<std::string> out;
    for (const auto& r : *records) {
        const auto* layer = r.find("layer");
        const auto* text = layer ? std::get_if<std::string>(&layer->data) : nullptr;
        if (!text)
            return std::unexpected(mf::Error("flora record " + std::to_string(out.size()) + " has no layer"));
        out.push_back(*text);
    }
    return out;
}

// The name and mount of every record of the cave catalogue, in record order.
mf::Result<std::vector<mf::modelgen::CaveRecord>> cave_records(std::string_view text) {
    auto doc = mf::base::json::parse(text);
    if (!doc) return std::unexpected(doc.error());
    const auto* records = doc->as_array();
    if (!records) return std::unexpected(mf::Error("the cave catalogue is not a list"));
    std::vector<mf::modelgen::CaveRecord> out;
    for (const auto& r : *records) {
        const auto* name = r.find("name");
        const auto* mount = r.find("mount");
        const auto* name_text = name ? std::get_if<std::string>(&name->data) : nullptr;
        const auto* mount_text = mount ? std::get_if<std::string>(&mount->data) : nullptr;
        if (!name_text || !mount_text)
            return std::unexpected(
                mf::Error("cave record " + std::to_string(out.size()) + " lacks a name or mount"));
        out.push_back({*name_text, *mount_text == "ceiling"});
    }
    return out;
}

// What the model generator reads of the energy catalogue: the weapons, then the gadgets.
mf::Result<std::vector<mf::modelgen::EnergyRecord>> energy_records(std::string_view text) {
    auto doc = mf::base::json::parse(text);
    if (!doc) return std::unexpected(doc.error());
    std::vector<mf::modelgen::EnergyRecord> out;
    const auto text_of = [](const mf::base::json::Value& r, std::string_view key) -> std::string {
        const auto* v = r.find(key);
        const auto* t = v ? std::get_if<std::string>(&v->data) : nullptr;
        return t ? *t : std::string();
    };
    const auto number_of = [](const mf::base::json::Value& r, std::string_view key) -> double {
        const auto* v = r.find(key);
        if (!v) return 0.0;
        if (const auto* d = std::get_if<double>(&v->data)) return *d;
        if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
        return 0.0;
    };
    for (const char* list : {"weapons", "gadgets"}) {
        const auto* rows = doc->find(list);
        const auto* array = rows ? rows->as_array() : nullptr;
        if (!array) return std::unexpected(mf::Error(std::string("the energy catalogue has no ") + list));
        for (const auto& r : *array) {
            mf::modelgen::EnergyRecord e;
            e.id = text_of(r, "id");
            if (e.id.empty())
                return std::unexpected(
                    mf::Error("energy record " + std::to_string(out.size()) + " has no id"));
            e.family = text_of(r, "family");
            e.class_name = text_of(r, "class");
            e.tier = uint8_t(number_of(r, "tier"));
            e.units = float(number_of(r, "units"));
            if (const auto* rgb = r.find("rgb"); rgb && rgb->as_array() && rgb->as_array()->size() == 3)
                for (size_t c = 0; c < 3; ++c) {
                    const auto& v = (*rgb->as_array())[c];
                    if (const auto* d = std::get_if<double>(&v.data)) e.rgb[c] = float(*d);
                    if (const auto* u = std::get_if<uint64_t>(&v.data)) e.rgb[c] = float(*u);
                }
            out.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // gen_models --craft-colliders <file>: writes the craft collider document from the craft models.
    if (argc == 3 && std::string_view(argv[1]) == "--craft-colliders") {
        const auto crafts =
            mf::modelgen::craft_models(mf::modelgen::embedded_spacecraft_catalogue(), 1 << 20);
        const std::string text = mf::modelgen::craft_colliders_document(crafts.colliders);
        auto written = mf::base::write_file_atomic(argv[2], mf::base::raw_bytes(text), false);
        if (!written) {
            std::fprintf(stderr, "gen_models: %s\n", written.error().chain().c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: gen_models <output folder> <tree physics document> <flora catalogue> <cave "
                     "catalogue> <energy catalogue>\n");
        return 2;
    }
    // The document is our own asset; 64 KiB is far above its size.
    auto physics = mf::base::read_file_text(argv[2], 64 * 1024);
    if (!physics || !*physics) {
        std::fprintf(stderr, "gen_models: cannot read %s\n", argv[2]);
        return 1;
    }
    // The flora catalogue is our own generated document of about 210 KB.
    auto flora = mf::base::read_file_text(argv[3], 4 * 1024 * 1024);
    if (!flora || !*flora) {
        std::fprintf(stderr, "gen_models: cannot read %s\n", argv[3]);
        return 1;
    }
    const auto layers = flora_layers(**flora);
    if (!layers) {
        std::fprintf(stderr, "gen_models: %s: %s\n", argv[3], layers.error().chain().c_str());
        return 1;
    }
    // The cave catalogue is our own typed-in document of about 30 KB.
    auto cave = mf::base::read_file_text(argv[4], 4 * 1024 * 1024);
    if (!cave || !*cave) {
        std::fprintf(stderr, "gen_models: cannot read %s\n", argv[4]);
        return 1;
    }
    const auto caves = cave_records(**cave);
    if (!caves) {
        std::fprintf(stderr, "gen_models: %s: %s\n", argv[4], caves.error().chain().c_str());
        return 1;
    }
    // The energy catalogue is our own generated document of about 62 KB.
    auto energy = mf::base::read_file_text(argv[5], 4 * 1024 * 1024);
    if (!energy || !*energy) {
        std::fprintf(stderr, "gen_models: cannot read %s\n", argv[5]);
        return 1;
    }
    const auto energies = energy_records(**energy);
    if (!energies) {
        std::fprintf(stderr, "gen_models: %s: %s\n", argv[5], energies.error().chain().c_str());
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    mf::base::sweep_dead_temporaries(dir);
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = std::min(2u, std::max(1u, std::thread::hardware_concurrency()));
    const mf::modelgen::Outputs out =
        mf::modelgen::generate_all(threads, **physics, *layers, *caves, *energies);
    bool ok = true;
    size_t total = 0;
    for (size_t a = 0; a < out.archives.size(); ++a) {
        ok &= write_file(dir, "archive_" + std::to_string(a + 1) + ".mfo2", out.archives[a].data(),
                         out.archives[a].size());
        total += out.archives[a].size();
    }
    ok &= write_file(dir, "quad_table.bin", out.quad_table.data(), out.quad_table.size());
    ok &= write_file(dir, "animated.json", out.animated_json.data(), out.animated_json.size());
    ok &= write_file(dir, "legion.json", out.legion_json.data(), out.legion_json.size());
    ok &= write_file(dir, "tiles.mflt", out.tiles.data(), out.tiles.size());
    // The energy model table is small text, embedded as it is.
    if (auto written = mf::base::write_file_atomic(dir / "energy_models.json",
                                                   mf::base::raw_bytes(out.energy_models_json), false);
        !written) {
        std::fprintf(stderr, "gen_models: %s\n", written.error().chain().c_str());
        ok = false;
    }
    total += out.quad_table.size() + out.animated_json.size() + out.legion_json.size() + out.tiles.size();
    if (!ok) {
        std::fprintf(stderr, "gen_models: cannot write into %s\n", dir.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("gen_models: %.1f MB of model data (%.1f MB compressed) in %.1f s\n", double(total) / 1e6,
                double(packed_total) / 1e6, seconds);
    return 0;
}
