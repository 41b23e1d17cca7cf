// Paints the page strips the game embeds.
//
//   gen_textures <output folder>            material_pages_0.png, material_pages_1.png, tree_pages.png
//   gen_textures <output folder> --figures  also the BC7 figure pieces (hundreds of MB), for inspection
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gpu/texgen/texgen.h"

namespace {

namespace fs = std::filesystem;

// Written under a temporary name holding the process id, then renamed over the target.
bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const fs::path tmp = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        f.flush();
        if (!f) return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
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
    bool ok = write_strip(dir / "material_pages_0.png", mf::texgen::paint_material_strip(0)) &&
              write_strip(dir / "material_pages_1.png", mf::texgen::paint_material_strip(1)) &&
              write_strip(dir / "tree_pages.png", mf::texgen::paint_tree_strip());
    if (ok && argc > 2 && std::string(argv[2]) == "--figures") {
        for (uint32_t edge : {1024u, 512u}) {
            for (int p = 0; p < mf::texgen::kFigurePieceCount && ok; ++p) {
                const auto piece = static_cast<mf::texgen::FigurePiece>(p);
                const auto name = "figure_" + std::to_string(edge) + "_" + std::to_string(p) + ".bc7";
                ok = write_file(dir / name, mf::texgen::paint_figure_piece(piece, edge));
            }
        }
    }
    if (!ok) {
        std::fprintf(stderr, "gen_textures: could not write the pages into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
