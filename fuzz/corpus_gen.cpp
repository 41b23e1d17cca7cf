// Writes the seed corpus of every fuzz target: a few valid files for each, made by the program's
// own writers (or cut from the data it embeds), so the fuzzer starts past the magic numbers and
// the required keys. `fuzz_corpus_gen OUT_DIR` writes OUT_DIR/<target>/…; the `fuzz_corpus`
// target runs it over fuzz/corpus. Every file is read back by its reader before it is kept.
#include <embedded/arsenal.h>
#include <embedded/cave_props.h>
#include <embedded/energy.h>
#include <embedded/energy_models.h>
#include <embedded/ext_biomes.h>
#include <embedded/flora_props.h>
#include <embedded/guns.h>
#include <embedded/item_sprites.h>
#include <embedded/model_icons.h>
#include <embedded/sea_life.h>
#include <embedded/sea_props.h>
#include <embedded/ships.h>
#include <embedded/structure_archive.h>
#include <embedded/town_archive_0.h>
#include <embedded/tree_physics.h>
#include <png.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "cache_packing.h"
#include "diag/crash_record.h"
#include "diag/markers.h"
#include "diag/settings.h"
#include "fuzz_support.h"
#include "game/game.h"
#include "game/items/item_sprites.h"
#include "game/new_game.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/saved/player_record.h"
#include "game/ships/sailing/hull.h"
#include "game/snapshot.h"
#include "gpu/texgen/texgen.h"
#include "launcher/service/records.h"
#include "launcher/update/update_manifest.h"
#include "models/animated.h"
#include "models/creatures/legion.h"
#include "models/creatures/legion_tiles.h"
#include "models/embedded_data.h"
#include "models/held/energy_models.h"
#include "models/shapes.h"
#include "models/trees/tree_physics.h"
#include "pipeline_device.h"
#include "rendu/cache_pipelines.h"
#include "save/session.h"
#include "save/settings.h"
#include "save/store.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "ui/pictures/item_icons.h"
#include "world/biomes/decor_catalogues.h"
#include "world/climate/ext_biomes.h"
#include "world/gen/column/chunk_gen.h"
#include "world/hell/hell_relief.h"
#include "world/lod/far_cache.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/relief/moon_relief.h"
#include "world/relief/relief_atlas.h"
#include "world/seeds/world_kind.h"
#include "world/stream/cache/chunk_cache.h"
#include "world/stream/world.h"
#include "world/towns/templates.h"

namespace {

namespace fs = std::filesystem;
namespace j = mf::base::json;

fs::path g_out;
bool g_failed = false;

void fail(std::string_view what) {
    std::fprintf(stderr, "fuzz_corpus_gen: %.*s\n", static_cast<int>(what.size()), what.data());
    g_failed = true;
}

// Writes one corpus file when `reads` accepts it.
void keep(std::string_view target, std::string_view name, std::string_view bytes, bool reads) {
    if (!reads) return fail(std::string(target) + "/" + std::string(name) + " does not read back");
    const fs::path dir = g_out / std::string(target);
    fs::create_directories(dir);
    auto written = mf::base::write_file_atomic(dir / std::string(name), mf::base::raw_bytes(bytes), false);
    if (!written) fail(written.error().chain());
}

std::string text_of(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string text_of(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::vector<uint8_t> inflate(std::span<const std::byte> packed) {
    const unsigned long long n = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (n == ZSTD_CONTENTSIZE_ERROR || n == ZSTD_CONTENTSIZE_UNKNOWN) return {};
    std::vector<uint8_t> out(n);
    const size_t got = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
    if (ZSTD_isError(got)) return {};
    out.resize(got);
    return out;
}

// 8-bit grey PNG bytes.
std::string grey_png(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

std::string rgba_png(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>((i % 4 == 3) ? 255 : (i / 4) * (seed + 1 + i % 4));
    return text_of(std::span<const uint8_t>(mf::texgen::encode_png_rgba(width, height, rgba)));
}

// ---- saves ----

struct OpenWorld {
    mf::world::World world;
    mf::game::Game game;
};

OpenWorld& open_world() {
    static auto* w = [] {
        auto world = mf::world::World::create(mf::fuzz::kCorpusSeed, mf::world::ForestGenerator::Models,
                                              mf::world::WorldKind::Biomes, 1, 1);
        mf::game::Game game = mf::game::new_game(world, false);
        return new OpenWorld{std::move(world), std::move(game)};
    }();
    return *w;
}

mf::save::Saved saved_world(bool busy) {
    OpenWorld& w = open_world();
    mf::save::WorldSession session(w.world.seed());
    mf::save::Saved saved = mf::save::build_saved(w.world, w.game, session);
    if (busy) {
        saved.time = 1234.5f;
        saved.edits = {{{10, 64, -3}, mf::world::Block::Stone}, {{11, 64, -3}, mf::world::Block::Air}};
        saved.plants = {{4, 70, 4}};
        saved.felled_trees = {{-20, 31}};
        saved.broken_props = {{1, 2, 3}};
        saved.player.position = {12.5f, 80.0f, -7.25f};
        saved.player.health = 0.5f;
        saved.player.kills = 3;
        saved.player.defeated = {2, 9};
        saved.generator.single_biome = "forest";
        saved.generator.map_limit = 2048;
    }
    return saved;
}

void write_saves() {
    const mf::save::Saved fresh = saved_world(false);
    const mf::save::Saved busy = saved_world(true);
    for (const auto& [name, saved] : {std::pair{"fresh.json", &fresh}, std::pair{"busy.json", &busy}}) {
        const std::string text = j::to_pretty(*saved) + "\n";
        const bool reads = j::from_text<mf::save::Saved>(text).has_value();
        keep("restore", name, text, reads);
        keep("save_reader", std::string("generated_") + name, text, reads);
        const std::string player = mf::game::saved::game_save_to_text(saved->player);
        keep("player_record", name, player, mf::game::saved::game_save_from_text(player).has_value());
    }

    mf::save::Settings settings = mf::save::default_settings("en");
    keep("settings", "default.json", j::to_pretty(settings) + "\n", true);
    settings.finishers = false;
    settings.view_distance = 20;
    settings.detail_distance = 1;
    settings.master_volume = 40;
    settings.music_volume = 0;
    settings.language = "fr";
    keep("settings", "changed.json", j::to_pretty(settings) + "\n", true);

    // Metadata through its writer, in a scratch folder.
    const mf::fuzz::Scratch scratch("corpus");
    mf::save::WorldMeta meta{
        .name = "Wilderness 4242", .created = 1700000000, .last_played = 1700003600, .mode = "normal"};
    std::vector<std::pair<std::string, std::string>> metas;
    for (int k = 0; k < 2; ++k) {
        if (k == 1) {
            meta.name = "Ünïcode ~ world";
            meta.mode = "dreamer";
            meta.options.world_type = mf::world::WorldType::Islands;
            meta.options.single_biome = "desert";
            meta.options.map_limit = 1024;
            meta.options.hell = false;
        }
        scratch.clear();
        if (!mf::save::write_world_meta(scratch.folder(), "4242", meta))
            return fail("metadata does not write");
        std::ifstream in(mf::save::meta_path(scratch.folder(), "4242"), std::ios::binary);
        metas.emplace_back(std::string(std::istreambuf_iterator<char>(in), {}), "");
        keep("world_meta", k == 0 ? "plain.json" : "options.json", metas.back().first,
             mf::save::read_world_meta(scratch.folder(), "4242") == meta);
    }
    keep("world_meta", "save_head.json", j::to_pretty(busy) + "\n", true);

    // A folder of worlds: name and content alternating between NUL bytes.
    const std::string save_text = j::to_pretty(busy) + "\n";
    auto entry = [](std::string_view name, std::string_view content) {
        return std::string(name) + '\0' + std::string(content) + '\0';
    };
    keep("worlds_list", "two_worlds.bin",
         entry("wilderness-4242.json", save_text) + entry("wilderness-4242.meta.json", metas[0].first) +
             entry("wilderness-4242.png", rgba_png(4, 3, 1)) + entry("wilderness-77~2.json", save_text) +
             entry("wilderness-77~2.meta.json", metas[1].first),
         true);
    keep("worlds_list", "no_metadata.bin",
         entry("wilderness-9.json", save_text) + entry("wilderness-x.json", "{}") +
             entry("settings.json", j::to_pretty(settings)) + entry("current-world.json", "\"9\""),
         true);
}

// ---- templates ----

// Walks one template record of a raw "TVS1" archive (see decode_schematics); false when it runs
// past the end.
struct RawReader {
    const std::vector<uint8_t>& d;
    size_t at = 0;
    bool ok = true;
    size_t skip(size_t n) {
        if (n > d.size() - at) ok = false;
        const size_t from = at;
        at = std::min(d.size(), at + n);
        return from;
    }
    uint32_t u(size_t n) {
        const size_t from = skip(n);
        uint32_t v = 0;
        for (size_t i = 0; ok && i < n; ++i)
            v |= uint32_t{d[from + i]} << (8 * i);
        return v;
    }
    void text() { skip(u(1)); }
};

void skip_template(RawReader& r) {
    const uint32_t kind = r.u(1);
    r.text();
    r.u(1);
    const uint32_t columns = r.u(2) * r.u(2);
    r.skip(4);
    if (kind == 0) r.skip(size_t{columns} * 5);
    r.skip(size_t{r.u(4)} * 9);
    r.skip(size_t{r.u(1)} * 6);
    if (kind == 0) {
        r.skip(16);
        r.skip(size_t{r.u(1)} * 8);
    } else {
        r.skip(8);
    }
}

void put_u16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// A small town record in the archive's layout: `w` × `w` ground, a run per column, a door, the
// spawn and an exit.
std::string small_town(uint32_t w) {
    std::string out;
    out += '\0';
    out += '\4';
    out += "tiny";
    out += '\0';
    put_u16(out, w);
    put_u16(out, w);
    put_u16(out, 60);
    put_u16(out, 8);
    for (uint32_t c = 0; c < w * w; ++c) {
        put_u16(out, 64);
        out += static_cast<char>(c % 2);
        put_u16(out, c % 3 == 0 ? 63 : 0x8000);
    }
    put_u16(out, w * w);
    put_u16(out, 0);
    for (uint32_t c = 0; c < w * w; ++c) {
        put_u16(out, c % w);
        put_u16(out, c / w);
        put_u16(out, 65);
        put_u16(out, 1 + c % 4);
        out += static_cast<char>(c % 2);
    }
    out += '\1';
    put_u16(out, 1);
    put_u16(out, 0);
    out += '\0';
    out += '\xff';
    const float f[4] = {1.5f, 65.0f, 1.5f, 0.75f};
    out.append(reinterpret_cast<const char*>(f), sizeof f);
    out += '\1';
    put_u16(out, 0);
    put_u16(out, w - 1);
    out += '\0';
    out += '\1';
    put_u16(out, 64);
    return out;
}

bool decodes(std::string_view raw, size_t templates) {
    std::vector<std::byte> packed(ZSTD_compressBound(raw.size()));
    packed.resize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 1));
    return mf::world::decode_schematics(packed).size() == templates;
}

void write_templates() {
    const std::vector<uint8_t> raw = inflate(mf::embedded::structure_archive());
    RawReader r{raw, 4};
    const uint32_t palette = r.u(2);
    for (uint32_t i = 0; i < palette; ++i)
        r.text();
    const size_t palette_end = r.at;
    const uint32_t count = r.u(2);
    if (!r.ok || count < 3) return fail("the structure archive does not walk");
    const std::string head(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(palette_end));

    // The first structures that fit in a few KB, in an archive of their own.
    std::string records;
    size_t kept = 0;
    for (uint32_t i = 0; i < count && kept < 6; ++i) {
        const size_t from = r.at;
        skip_template(r);
        if (!r.ok) return fail("a structure record does not walk");
        if (r.at - from > 2048) continue;
        records.append(raw.begin() + static_cast<std::ptrdiff_t>(from),
                       raw.begin() + static_cast<std::ptrdiff_t>(r.at));
        ++kept;
    }
    std::string structures = head;
    put_u16(structures, static_cast<uint32_t>(kept));
    structures += records;
    keep("templates", "structures.tvs1", structures, decodes(structures, kept));

    // The first town's palette with a town of a few columns.
    const std::vector<uint8_t> town_raw = inflate(mf::embedded::town_archive_0());
    RawReader t{town_raw, 4};
    const uint32_t town_palette = t.u(2);
    for (uint32_t i = 0; i < town_palette; ++i)
        t.text();
    if (!t.ok) return fail("the town archive does not walk");
    std::string town(town_raw.begin(), town_raw.begin() + static_cast<std::ptrdiff_t>(t.at));
    put_u16(town, 1);
    town += small_town(4);
    keep("templates", "town.tvs1", town, decodes(town, 1));
}

// ---- models ----

// The first shapes of an archive, up to `budget` bytes, as an archive of their own.
std::string first_shapes(const std::vector<std::byte>& archive, size_t budget) {
    std::vector<uint8_t> d(archive.size());
    std::memcpy(d.data(), archive.data(), d.size());
    RawReader r{d, 4};
    const uint32_t n = r.u(4);
    std::string shapes;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t from = r.at;
        const uint32_t v = r.u(4);
        const uint32_t k = r.u(4);
        r.skip(size_t{v} * 44 + size_t{k} * 4);
        if (!r.ok) return {};
        if (shapes.size() + (r.at - from) > budget) continue;
        shapes.append(d.begin() + static_cast<std::ptrdiff_t>(from),
                      d.begin() + static_cast<std::ptrdiff_t>(r.at));
        ++kept;
        if (kept == 3) break;
    }
    std::string out = "MFO2";
    out.append(reinterpret_cast<const char*>(&kept), 4);
    return out + shapes;
}

// The index of the smallest member of `list` by its text.
size_t smallest(const j::Value::Array& list) {
    size_t best = 0;
    for (size_t i = 1; i < list.size(); ++i)
        if (j::to_compact(list[i]).size() < j::to_compact(list[best]).size()) best = i;
    return best;
}

void write_models() {
    const std::string shapes = first_shapes(mf::models::embedded_shape_archive(7), 4096);
    bool shapes_read = false;
    try {
        shapes_read = !mf::models::read_shape_archive(bytes_of(shapes)).empty();
    } catch (const std::exception&) {
    }
    keep("model_archives", "shapes.mfo2", shapes, shapes_read);

    auto animated = j::parse(mf::models::embedded_animated_archive());
    if (!animated || !animated->as_object()) return fail("the animated archive does not parse");
    auto& models = *(*animated->as_object())["models"].as_array();
    models = {models[smallest(models)]};
    const std::string animated_text = j::to_compact(*animated);
    keep("model_archives", "animated.json", animated_text,
         mf::models::decode_animated_archive(animated_text).has_value());

    auto legion = j::parse(mf::models::embedded_legion_archive());
    if (!legion || !legion->as_object()) return fail("the creature archive does not parse");
    auto& creatures = *(*legion->as_object())["models"].as_array();
    auto& species = *(*legion->as_object())["species"].as_array();
    const size_t pick = smallest(creatures);
    creatures = {creatures[pick]};
    species = {species[std::min(pick, species.size() - 1)]};
    const std::string legion_text = j::to_compact(*legion);
    keep("model_archives", "legion.json", legion_text,
         mf::models::decode_legion_archive(legion_text).has_value());

    auto energy = j::parse(text_of(mf::embedded::energy_models()));
    if (energy && energy->as_array() && energy->as_array()->size() > 2) energy->as_array()->resize(2);
    const std::string energy_text = energy ? j::to_compact(*energy) : std::string();
    keep("model_archives", "energy_models.json", energy_text,
         mf::models::read_energy_models(energy_text).has_value());

    // A creature tile archive of one flat tile.
    std::vector<uint8_t> flat(size_t(mf::models::legion_tile_edge) * mf::models::legion_tile_edge * 4);
    for (size_t i = 0; i < flat.size(); ++i)
        flat[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : 40 * (i % 4));
    const std::vector<uint8_t> png =
        mf::texgen::encode_png_rgba(mf::models::legion_tile_edge, mf::models::legion_tile_edge, flat);
    std::string tiles = "MFLT";
    const uint32_t head[3] = {1, 16, static_cast<uint32_t>(png.size())};
    tiles.append(reinterpret_cast<const char*>(head), sizeof head);
    tiles += text_of(std::span<const uint8_t>(png));
    keep("model_archives", "tiles.mflt", tiles,
         mf::models::read_legion_tile_from(bytes_of(tiles), 0).has_value());
}

// ---- relief ----

void write_relief() {
    const uint64_t tile = 8, columns = 2;
    auto manifest = [&](std::initializer_list<std::string_view> archetypes) {
        j::Value::Array tiles;
        for (std::string_view a : archetypes) {
            j::Value::Object entry;
            entry["id"] = std::string(a) + "_00";
            entry["archetype"] = a;
            tiles.emplace_back(std::move(entry));
        }
        j::Value::Object doc;
        doc["tile"] = tile;
        doc["columns"] = columns;
        doc["texel_m"] = 2.0;
        doc["bits"] = 8u;
        doc["tiles"] = std::move(tiles);
        return j::to_pretty(j::Value(std::move(doc)));
    };
    const uint64_t rows = 2;
    std::vector<uint8_t> pixels(tile * columns * tile * rows);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 37) % 251);
    const std::string png = grey_png(tile * columns, tile * rows, pixels);
    const std::string land = manifest({"alpine", "hills", "dunes"}) + '\0' + png;
    const std::string_view land_view(land);
    const auto land_png = bytes_of(land_view.substr(land_view.find('\0') + 1));
    keep("relief_atlas", "overworld.bin", land,
         mf::world::load_relief_atlas(land_view.substr(0, land_view.find('\0')), land_png).has_value());
    const std::string moon = manifest({"complexcrater", "mare", "highland"}) + '\0' + png;
    const std::string_view moon_view(moon);
    keep("relief_atlas", "moon.bin", moon,
         mf::world::load_moon_relief_atlas(moon_view.substr(0, moon_view.find('\0')),
                                           bytes_of(moon_view.substr(moon_view.find('\0') + 1)))
             .has_value());
}

// ---- catalogues ----

// The document with its lists of records cut to their first `n` (the top-level list, or each
// list member of a top-level object, and its object members too with `maps`) and, inside each
// record kept, the lists named in `inner`;
// the whole document when the cut one no longer reads (a reader that wants every record).
void trimmed_catalogue(std::string_view name, std::span<const std::byte> bytes,
                       const std::function<bool(std::string_view)>& reads,
                       std::initializer_list<std::string_view> inner = {}, bool maps = false, size_t n = 2) {
    const std::string whole = text_of(bytes);
    auto doc = j::parse(whole);
    if (!doc) return fail(std::string(name) + " does not parse");
    auto cut = [&](j::Value::Array& records) {
        if (records.size() > n) records.resize(n);
        for (auto& r : records)
            if (auto* o = r.as_object())
                for (std::string_view key : inner)
                    if (auto it = o->find(key); it != o->end())
                        if (auto* a = it->second.as_array(); a && a->size() > n) a->resize(n);
    };
    if (auto* a = doc->as_array()) cut(*a);
    if (auto* o = doc->as_object())
        for (auto& [k, m] : *o) {
            if (auto* a = m.as_array()) cut(*a);
            if (auto* records = m.as_object(); records && maps)
                while (records->size() > n)
                    records->erase(std::prev(records->end()));
        }
    // Compact text: the reader takes any layout, and the corpus stays small.
    const std::string small = j::to_compact(*doc);
    if (reads(small)) return keep("catalogues", name, small, true);
    const std::string all = j::to_compact(*j::parse(whole));
    // The extended biomes must all be there: about 70 KB.
    if (all.size() <= 80 * 1024) return keep("catalogues", name, all, reads(all));
    fail(std::string(name) + ": the cut document no longer reads and the whole is too large");
}

void write_catalogues() {
    auto ok = [](auto reader) { return [reader](std::string_view t) { return reader(t).has_value(); }; };
    trimmed_catalogue("cave-props.json", mf::embedded::cave_props(), ok(&mf::world::read_cave_props));
    trimmed_catalogue("flora-props.json", mf::embedded::flora_props(), ok(&mf::world::read_flora_props));
    trimmed_catalogue("sea-life.json", mf::embedded::sea_life(), ok(&mf::world::read_sea_life));
    trimmed_catalogue("sea-props.json", mf::embedded::sea_props(), ok(&mf::world::read_sea_props));
    trimmed_catalogue("ext-biomes.json", mf::embedded::ext_biomes(), ok(&mf::world::read_extended_biomes));
    trimmed_catalogue("guns.json", mf::embedded::guns(), ok(&mf::game::read_gun_catalog));
    trimmed_catalogue("arsenal.json", mf::embedded::arsenal(), ok(&mf::game::read_arsenal_catalog));
    trimmed_catalogue("energy.json", mf::embedded::energy(), ok(&mf::game::read_energy_catalog));
    trimmed_catalogue("item-sprites.json", mf::embedded::item_sprites(), ok(&mf::game::read_item_sprites), {},
                      true);
    trimmed_catalogue("ships.json", mf::embedded::ships(), ok(&mf::game::read_hull_files),
                      {"colliders", "fires"});
    trimmed_catalogue("tree-physics.json", mf::embedded::tree_physics(), ok(&mf::models::load_tree_physics));
    trimmed_catalogue("model-icons.json", mf::embedded::model_icons(),
                      [](std::string_view t) { return !mf::ui::read_model_icon_manifest(t).empty(); });
}

// ---- pictures and caches ----

void write_thumbnails() {
    keep("thumbnail", "small.png", rgba_png(16, 9, 3), true);
    keep("thumbnail", "pixel.png", rgba_png(1, 1, 7), true);
}

void write_caches() {
    (void)open_world();  // the world's kind and options are set for the seed
    const mf::world::ChunkKey key{mf::fuzz::kCorpusChunkX, mf::fuzz::kCorpusChunkZ};
    auto chunk_reads = [&](const std::string& file) {
        return mf::world::decode_chunk_file(
                   std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), key)
            .has_value();
    };
    const std::string empty = mf::world::encode_chunk_file(mf::world::Chunk(key));
    keep("chunk_cache", "empty.tvg", empty, chunk_reads(empty));
    const std::string generated = mf::world::encode_chunk_file(
        mf::world::generate_chunk(mf::fuzz::kCorpusSeed, mf::world::ForestGenerator::Models, key.cx, key.cz));
    keep("chunk_cache", "generated.tvg", generated, chunk_reads(generated));
    // Unpacked copies, for the targets' packing path.
    for (const auto& [name, file] : {std::pair{"empty.raw", empty}, std::pair{"generated.raw", generated}}) {
        const std::string raw = mf::fuzz::unpack_chunk_file(file);
        keep("chunk_cache", name, raw, !raw.empty() && chunk_reads(mf::fuzz::pack_chunk_file(raw)));
    }

    for (const uint8_t lod : {uint8_t{0}, uint8_t{3}}) {
        const mf::world::FarVoxelKey fk{lod, mf::fuzz::kCorpusChunkX, mf::fuzz::kCorpusChunkZ};
        mf::world::FarVoxelTile tile = mf::world::build_far_voxel_tile(mf::fuzz::kCorpusSeed, fk, true);
        tile.key = fk;
        // The corpus tile has no structures: a copy with a trunk and its crown, so that the boxes'
        // count and records are in the corpus too.
        // Each box: its lowest and highest corner, its top and side tiles, its tint.
        mf::world::FarVoxelTile with_boxes = tile;
        with_boxes.boxes.push_back(mf::world::FarVoxelBox{3, 70, 5, 4, 76, 6, 9, 10, {96, 72, 40}});
        with_boxes.boxes.push_back(mf::world::FarVoxelBox{1, 75, 3, 6, 79, 8, 11, 11, {60, 140, 50}});
        const std::string stem = "lod" + std::to_string(lod);
        for (const auto& [name, t] : {std::pair{stem, &tile}, std::pair{stem + "-boxes", &with_boxes}}) {
            const std::string file = mf::world::encode_far_tile(*t);
            keep("far_voxels", name + ".bin", file,
                 mf::world::decode_far_tile(
                     std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), fk)
                     .has_value());
            if (lod != 0) continue;
            const std::string raw = mf::fuzz::unpack_far_tile(file);
            const std::string packed =
                mf::fuzz::pack_far_tile(raw, mf::base::fnv1a64(mf::world::far_tile_file_name(fk)));
            keep("far_voxels", name + ".raw", raw,
                 !raw.empty() &&
                     mf::world::decode_far_tile(
                         std::span(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()), fk)
                         .has_value());
        }
    }
}

}  // namespace

// The account service's records: a full and a bare profile, sessions with and without one, a news
// list, the sign-in poll's replies and an error body.
void write_launcher_records() {
    namespace l = mf::launcher;
    l::Profile full{.id = "u1",
                    .pseudo = "Rin",
                    .email = "rin@example.invalid",
                    .niveau = 7,
                    .xp = 1040,
                    .xp_niveau = 40,
                    .xp_suivant = 100,
                    .gemmes = -5,
                    .parties = 9,
                    .victoires = 3,
                    .cree_le = "2024-05-01",
                    .google = true};
    full.cosmetiques = {{"hat_red_cap", "s2"}, {{"chapeau", "hat_red_cap"}, {"skin", "s2"}}};
    std::string profile;
    l::write_profile(full, profile);
    const auto profile_reads = [](const std::string& t) {
        auto p = l::read_profile(t);
        return p && *p;
    };
    keep("launcher_records", "profile.json", profile, profile_reads(profile));
    keep("launcher_records", "profile_bare.json", R"(["u2"])", profile_reads(R"(["u2"])"));
    const std::string session = l::write_session({"token-1", full});
    keep("launcher_records", "session.json", session, l::read_session(session).has_value());
    const std::string signed_only = l::write_session({"token-2", std::nullopt});
    keep("launcher_records", "session_bare.json", signed_only, l::read_session(signed_only).has_value());
    const std::string news =
        R"([{"id":"n1","date":"2025-03-14","titre":"T","texte":"x","image":"/i.png","lien":null},["n2"]])";
    keep("launcher_records", "news.json", news, l::read_news_list(news).has_value());
    const std::string reply = R"({"statut":"ok","jeton":"token-3","profil":)" + profile + "}";
    keep("launcher_records", "reply.json", reply, l::read_reply(reply).has_value());
    keep("launcher_records", "reply_waiting.json", R"(["attente",null,null])",
         l::read_reply(R"(["attente",null,null])").has_value());
    keep("launcher_records", "error.json", R"({"erreur":"trop"})",
         l::read_error_word(R"({"erreur":"trop"})").has_value());
    const std::string manifest =
        R"({"jeu":"tovalin","version":"0.2.0","date":"2026-12-01","exe":{"octets":1000,"sha256":")" +
        std::string(64, 'a') + R"("},"paquet":{"url":"/dl/x.zst","octets":500,"sha256":")" +
        std::string(64, 'b') + R"(","compression":"zstd"},"notes":{"description":"d","nouveautes":["n"]}})";
    keep("launcher_records", "manifest.json", manifest, l::manifest_from_text(manifest).has_value());
    const std::string version =
        R"({"version":"0.2.0","telechargement":null,"maj":{"fiche":"{}","signature":"00ff"}})";
    keep("launcher_records", "version.json", version, l::read_version(version).has_value());
}

// A news picture, the pipeline cache of the corpus device, an earlier run's files and the
// launcher's small files.
void write_outside_files() {
    keep("icon_images", "icon.png", rgba_png(8, 8, 5), true);
    keep("icon_images", "pixel.png", rgba_png(1, 1, 2), true);

    const rendu::PipelineCacheKey device = mf::fuzz::corpus_pipeline_device();
    std::vector<uint8_t> driver(48, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            driver[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 32);
    put32(4, 1);  // VK_PIPELINE_CACHE_HEADER_VERSION_ONE
    put32(8, device.vendor_id);
    put32(12, device.device_id);
    std::copy(device.pipeline_cache_uuid.begin(), device.pipeline_cache_uuid.end(), driver.begin() + 16);
    const std::vector<uint8_t> file = rendu::encode_pipeline_cache(device, driver);
    keep("pipeline_cache", "driver.bin", text_of(std::span<const uint8_t>(driver)), true);
    keep("pipeline_cache", "file.bin", text_of(std::span<const uint8_t>(file)),
         rendu::validate_pipeline_cache(device, file).has_value());

    mf::diag::Marker marker{.pid = 4242,
                            .started = 1767225600,
                            .version = "0.1.0",
                            .log = "/tmp/run.log",
                            .panic = "index out of range",
                            .memory = R"({"rss":1})",
                            .updated = 1767225660};
    keep("run_files", "marker.json", mf::diag::marker_json(marker),
         mf::diag::parse_marker(mf::diag::marker_json(marker)) == marker);
    mf::diag::Record record;
    record.kind = "panic";
    record.summary = "index out of range";
    record.time = 1767225600;
    record.version = "0.1.0";
    record.pid = 4242;
    record.log = "[00:00:01.000] [main] started\n";
    keep("run_files", "record.json", mf::diag::crash_record_json(record),
         mf::diag::parse_crash_record(mf::diag::crash_record_json(record)) == record);
    const mf::diag::Diagnostics diagnostics{true, false, true};
    keep("run_files", "diagnostics.json", mf::diag::diagnostics_json_text(diagnostics),
         mf::diag::read_diagnostics_json(mf::diag::diagnostics_json_text(diagnostics)).has_value());
    keep("run_files", "fatal.txt", "OUT OF MEMORY\n", true);

    keep("launcher_files", "version.txt", "0.1.0\n", true);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_corpus_gen OUT_DIR\n");
        return 2;
    }
    mf::fuzz::quiet_log();
    g_out = argv[1];
    write_saves();
    write_templates();
    write_models();
    write_relief();
    write_catalogues();
    write_thumbnails();
    write_caches();
    write_launcher_records();
    write_outside_files();
    std::fflush(stdout);
    // The world's workers may still run: leave without unwinding them.
    std::_Exit(g_failed ? 1 : 0);
}
