#pragma once
// The deterministic texture painter: every page comes from its index and fixed tables only, so
// the same build always paints the same bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mf::texgen {

inline constexpr uint32_t kMaterialEdge = 128;
inline constexpr uint32_t kMaterialPages = 127;  // per strip
inline constexpr uint32_t kTreeEdge = 256;
inline constexpr uint32_t kTreePages = 36;
// The far tree cards' pictures: one more page after the tree pages, a grid of 4 picture columns
// by 8 rows (cells a quarter wide and an eighth high, 64 × 32 texels). Rows by card kind:
// 0 broadleaf, 1 conifer, 2 birch, 3 maple and cherry, 4 snow-laden conifer; 5 to 7 stay empty.
inline constexpr uint32_t kCardAtlasLayer = kTreePages;
inline constexpr uint32_t kCardColumns = 4;
inline constexpr uint32_t kCardRows = 8;
inline constexpr uint32_t kCardPictureRows = 5;

// One strip of pages stacked vertically, RGBA bytes, `edge` wide and edge × pages high.
struct Strip {
    uint32_t edge = 0;
    uint32_t pages = 0;
    std::vector<uint8_t> rgba;
};

// Material strip 0: colour pages with relief height in alpha. Strip 1: the normal map of each
// page of strip 0, stored so that the sRGB-decoded value v reads the normal as 2v − 1.
Strip paint_material_strip(int strip);
// The tree pages: bark pages first, then leaf sprays with alpha cut-outs, then the card atlas.
Strip paint_tree_strip();
// The card atlas page, kTreeEdge × kTreeEdge RGBA: a tree on a clear ground in every picture
// cell, standing on the cell's lower edge; empty texels carry their cell's mean colour so that
// smaller levels keep the tree's colour at its outline.
void paint_card_atlas(uint8_t* out);

// What a material page shows: the block name and face it was painted for, or "" when no block
// face reads the page.
std::string material_page_label(uint32_t page);

// PNG file bytes of an RGBA image (8 bits per sample).
std::vector<uint8_t> encode_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

// One BC7 mode-6 block for a 4×4 RGBA tile (pixel k at x = k % 4, y = k / 4), endpoints taken
// from the tile's per-channel minimum and maximum.
std::array<uint8_t, 16> encode_bc7_block(std::span<const uint8_t, 64> rgba);
// The same block for a tile of one colour, made directly.
std::array<uint8_t, 16> encode_bc7_flat(std::array<uint8_t, 4> rgba);

// The embedded figure pieces, in the order the figure layers are assembled.
enum class FigurePiece : uint8_t {
    Base0,
    Base1,
    Base2,
    Animated,
    SurfaceProps,
    Cave,
    UnderwaterDecor,
    Ambiance,
    Flora,
    SeaLife,
    Energy,
};
inline constexpr int kFigurePieceCount = 11;
uint32_t figure_piece_pages(FigurePiece piece);

// The two sheets of a figure page: its colour (opaque) and its detail (normal, gloss; alpha 0).
// A page's sheet is named, never read from its edge: a CPU device keeps colour at the detail edge.
enum class FigureSheet : uint8_t { Colour, Detail };

// Bytes of one page of BC7 data at `edge` (every mip level down to 1 × 1, at least one block each).
uint64_t bc7_page_bytes(uint32_t edge);
// Page `page` of a piece at `edge` with all its levels, bc7_page_bytes(edge) bytes written at `out`.
// Pages are independent, so several threads may paint pages of one piece at once.
void paint_figure_page(FigurePiece piece, uint32_t page, uint32_t edge, FigureSheet sheet, uint8_t* out);
// The BC7 pages of one sheet of a piece at `edge`: pages back to back, each with its levels from
// the largest down.
std::vector<uint8_t> paint_figure_piece(FigurePiece piece, uint32_t edge, FigureSheet sheet);

}  // namespace mf::texgen
