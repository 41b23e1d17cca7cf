// Writes the shaders' copy of the tables they share with the C++ side: the surface-code rules
// of gpu/surface_codes.h, the world's tile codes and sea level, the flame surface code, the card
// atlas layer of the tree pages, the lantern colours of gpu/light_kinds.h and the petal colours
// of the wild flowers, and the sea's wave spectrum (world/gen/waters/waves.h) that the water vertices
// follow.
//
//   gen_shader_tables <output file>   writes surface_codes.glsl
//
// The output is plain integer code that is valid C++ as well as GLSL, so a test can compile the
// very text the shaders include and check it against the table for every code (the colour
// function is GLSL only).
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "base/files.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/lights/light_kinds.h"
#include "gpu/texgen/texgen.h"
#include "models/posed_part.h"
#include "world/core/block.h"
#include "world/core/vertex.h"
#include "world/gen/decor/plant_spot.h"
#include "world/gen/waters/waves.h"
#include "world/mesh/fixture_instances.h"
#include "world/water/column.h"

namespace {

using mf::gpu::FaceRule;

// "c >= 80 && c <= 85", or "c == 255" for a single code; `u` suffixes unsigned literals.
std::string code_range(std::string_view var, uint32_t first, uint32_t last, std::string_view u = "") {
    if (first == last) return fmt::format("{} == {}{}", var, first, u);
    return fmt::format("{} >= {}{} && {} <= {}{}", var, first, u, var, last, u);
}

// "base + (c - first)", with "/ n" when several codes share a page; "base" for a single code.
std::string code_offset(uint32_t base, uint32_t first, uint32_t last, uint32_t per = 1) {
    if (first == last) return fmt::format("{}", base);
    std::string s = fmt::format("{} + (c - {})", base, first);
    if (per > 1) s += fmt::format(" / {}", per);
    return s;
}

template <class Run, class Pick>
std::string any_run(const Run& runs, Pick pick) {
    std::string out;
    for (const auto& r : runs) {
        if (!pick(r)) continue;
        if (!out.empty()) out += " ||\n           ";
        out += "(" + code_range("code", r.first, r.last, "u") + ")";
    }
    return out.empty() ? "false" : out;
}

std::string figure_layer() {
    std::string s =
        "// Model parts: a layer of the figure arrays, or of the creature tile image (returned as\n"
        "// 1000 + tile layer). -1: no page.\n"
        "int figure_layer(uint code) {\n"
        "    int c = int(code);\n";
    for (const auto& r : mf::gpu::kModelRuns) {
        const uint32_t base = r.layer + (r.array == mf::gpu::SurfaceArray::Legion ? 1000 : 0);
        s += fmt::format("    if ({}) return {};\n", code_range("c", r.first, r.last),
                         code_offset(base, r.first, r.last, r.codes_per_layer));
    }
    return s + "    return -1;\n}\n";
}

std::string material_page() {
    using mf::gpu::kGroundHellShift;
    using mf::gpu::kGroundPagesPerBody;
    std::string s =
        "// Terrain codes to material pages; the normal map of page k is layer 127 + k. Later rules\n"
        "// replace earlier ones. `body` is the moon body number, `up_face` a face with |n.y| > 0.5.\n"
        "int material_page(uint code, bool up_face, int body, bool hell) {\n"
        "    int c = int(code);\n"
        "    int page = -1;\n";
    for (const auto& r : mf::gpu::kTerrainRules) {
        std::string test = code_range("c", r.first, r.last);
        if (r.face == FaceRule::Up) test += " && up_face";
        if (r.face == FaceRule::Side) test += " && !up_face";
        const std::string page = code_offset(r.page, r.first, r.last);
        if (!r.ground) {
            s += fmt::format("    if ({}) page = {};\n", test, page);
            continue;
        }
        s += fmt::format("    if ({}) {{\n", test);
        s += fmt::format("        page = {};\n", page);
        s += fmt::format("        if (body >= 2) page += {} * (body - 1);\n", kGroundPagesPerBody);
        s += fmt::format("        if (hell) page = {} + {};\n", page, kGroundHellShift);
        s += "    }\n";
    }
    return s + "    return page;\n}\n";
}

// The colour of a lantern kind with its strength, luminance-normalised; black for kinds outside.
std::string lantern_colour() {
    std::string s = "vec3 lantern_colour(int kind) {\n";
    for (size_t i = 0; i < mf::gpu::kLightKinds.size(); ++i) {
        const auto& k = mf::gpu::kLightKinds[i];
        const float luma = 0.2126f * k.colour[0] + 0.7152f * k.colour[1] + 0.0722f * k.colour[2];
        const float f = k.strength / luma;
        s += fmt::format("    if (kind == {}) return vec3({}, {}, {});\n", i + 1, k.colour[0] * f,
                         k.colour[1] * f, k.colour[2] * f);
    }
    return s + "    return vec3(0.0);\n}\n";
}

// The flat colour of a plant code: a flower's petals take their species' colour, the other plant
// codes a linear grass green.
std::string plant_colour() {
    std::string s = "vec3 plant_colour(uint code) {\n";
    for (const auto& f : mf::world::kFlowerSpecies)
        s += fmt::format("    if (code == {}u) return vec3({}, {}, {});\n", f.material, f.petal[0],
                         f.petal[1], f.petal[2]);
    return s + "    return vec3(0.084, 0.263, 0.033);\n}\n";
}

// Nine significant digits read back as the same float.
std::string float_text(float v) {
    return fmt::format("{:.8e}", v);
}

// The wave spectrum's components the water vertices sum (the first kWaveUsed, longest first):
// wave vector, angular speed and phase; wavenumber and sheltered share; the amplitudes of the nine
// wind rows, row-major.
std::string wave_tables() {
    const mf::world::WaveSpectrum& w = mf::world::wave_spectrum();
    constexpr int n = mf::world::kWaveUsed;
    std::string s = fmt::format("const int WAVE_USED = {};\n", n);
    s += fmt::format("const vec4 WAVE_COMPONENT[{}] = vec4[](", n);
    for (int i = 0; i < n; ++i) {
        const auto& c = w.components[static_cast<size_t>(i)];
        s += fmt::format("{}\n    vec4({}, {}, {}, {})", i ? "," : "", float_text(c.kx), float_text(c.kz),
                         float_text(c.omega), float_text(c.phase));
    }
    s += fmt::format(");\nconst vec2 WAVE_NUMBER[{}] = vec2[](", n);
    for (int i = 0; i < n; ++i)
        s += fmt::format("{}\n    vec2({}, {})", i ? "," : "",
                         float_text(w.wavenumbers[static_cast<size_t>(i)]),
                         float_text(w.sheltered[static_cast<size_t>(i)]));
    s += fmt::format(");\nconst float WAVE_AMPLITUDE[{}] = float[](", n * mf::world::kWaveRows);
    for (int r = 0; r < mf::world::kWaveRows; ++r)
        for (int i = 0; i < n; ++i)
            s += fmt::format("{}{}{}", r || i ? "," : "", i == 0 ? "\n    " : " ",
                             float_text(w.amplitudes[static_cast<size_t>(r)][static_cast<size_t>(i)]));
    return s + ");\n";
}

std::string shader_tables() {
    using namespace mf::world;
    std::string s =
        "// Written at build time by gen_shader_tables from gpu/surface_codes.h and the world's tile\n"
        "// codes: edit those, not this file.\n"
        "#ifndef SURFACE_CODES_GLSL\n"
        "#define SURFACE_CODES_GLSL\n\n";
    s += fmt::format("const uint WATER_CODE = {}u;\n", kWaterTile);
    s += fmt::format("const uint STREAM_CODE = {}u;\n", kStreamTile);
    s += fmt::format("const uint WATERFALL_CODE = {}u;\n", kWaterfallSheetTile);
    s += fmt::format("const uint LAVA_CODE = {}u;\n", block_face_tile(Block::Lava, 1, 1));
    s += fmt::format("const uint GRASS_CODE = {}u;\n", mf::gpu::kGrassBladeCode);
    s += fmt::format("const float SEA_LEVEL = {}.0;\n", kSeaLevel);
    s += fmt::format("const uint FLAME_CODE = {}u;\n", kFlameSurface);
    s += fmt::format("const uint SHINE_CODE = {}u;\n", kShineSurface);
    s += fmt::format("const uint LIGHT_CODE = {}u;\n", kLightTile);
    s += fmt::format("const uint BLOCK_TILE_MATERIAL = {}u;\n", mf::models::kBlockTileMaterial);
    s += fmt::format("const float POOL_GROUND_NEAR = {}.0;\nconst float POOL_GROUND_FULL = {}.0;\n",
                     mf::gpu::kPoolGroundNear, mf::gpu::kPoolGroundFull);
    s += fmt::format("const float CARD_ATLAS_LAYER = {}.0;\n\n", mf::texgen::kCardAtlasLayer);
    s += figure_layer() + "\n";
    s += "bool is_animated_code(uint code) {\n    return " +
         any_run(mf::gpu::kModelRuns, [](const auto& r) { return r.animated; }) + ";\n}\n\n";
    s += material_page() + "\n";
    s += "bool is_plant_code(uint code) {\n    return " +
         any_run(mf::gpu::kPlantRuns, [](const auto&) { return true; }) + ";\n}\n\n";
    s += "bool is_stalk_code(uint code) {\n    return " +
         any_run(mf::gpu::kPlantRuns, [](const auto& r) { return r.stalk; }) + ";\n}\n\n";
    s += "#ifndef __cplusplus\n" + lantern_colour() + "\n" + plant_colour() + "\n" + wave_tables() +
         "#endif\n\n";
    return s + "#endif\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_shader_tables <output file>\n");
        return 2;
    }
    const std::string text = shader_tables();
    // Left alone when unchanged, so the shaders are not compiled again for nothing.
    if (const auto old = mf::base::read_file_bytes(argv[1], text.size() + 1);
        old && std::string_view(reinterpret_cast<const char*>(old->data()), old->size()) == text)
        return 0;
    auto written = mf::base::write_file_atomic(argv[1], mf::base::raw_bytes(text));
    if (!written) {
        std::fprintf(stderr, "gen_shader_tables: %s\n", written.error().chain().c_str());
        return 1;
    }
    return 0;
}
