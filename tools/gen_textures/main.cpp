// Paints the page strips the game embeds.
//
//   gen_textures <output folder>            material_pages_0.png, material_pages_1.png, tree_pages.png
//   gen_textures <output folder> --figures  also the BC7 figure pieces (hundreds of MB), for inspection

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/files.h"
#include "gpu/texgen/texgen.h"

namespace {

namespace fs = std::filesystem;

// A build output: written unsynced through the one safe writer.
bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    auto written = mf::base::write_file_atomic(path, mf::base::raw_bytes(bytes), false);
    if (!written) std::fprintf(stderr, "gen_textures: %s\n", written.error().chain().c_str());
    return written.has_value();
}

bool write_strip(const fs::path& path, const mf::texgen::Strip& s) {
    const auto png = mf::texgen::encode_png_rgba(s.edge, s.edge * s.pages, s.rgba);
    return !png.empty() && write_file(path, png);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_textures <output folder> [--figures]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    mf::base::sweep_dead_temporaries(dir);
    bool ok = write_strip(dir / "material_pages_0.png", mf::texgen::paint_material_strip(0)) &&
              write_strip(dir / "material_pages_1.png", mf::texgen::paint_material_strip(1)) &&
              write_strip(dir / "tree_pages.png", mf::texgen::paint_tree_strip());
    if (ok && argc > 2 && std::string(argv[2]) == "--figures") {
        for (uint32_t edge : {1024u, 512u}) {
            for (int p = 0; p < mf::texgen::kFigurePieceCount && ok; ++p) {
                const auto piece = static_cast<mf::texgen::FigurePiece>(p);
                const auto name = "figure_" + std::to_string(edge) + "_" + std::to_string(p) + ".bc7";
                const auto sheet = edge == 1024u ? mf::texgen::FigureSheet::Colour : mf::texgen::FigureSheet::Detail;
                ok = write_file(dir / name, mf::texgen::paint_figure_piece(piece, edge, sheet));
            }
        }
    }
    if (!ok) {
        std::fprintf(stderr, "gen_textures: could not write the pages into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
