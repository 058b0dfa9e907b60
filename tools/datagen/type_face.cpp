/*
 * Wraps one FreeType library and face, held as void pointers and cast back through as_face, to
 * letter Images and to write font grid bitmaps. Every public method sets the pixel size itself
 * before reading metrics or glyphs, so calls may use different sizes in any order. draw renders
 * each byte of the text as an anti-aliased glyph and blends its coverage into the Image through a
 * colour callback; the single-colour overload and draw_title both go through it. write_font_grid
 * renders printable ASCII as one-bit glyphs into an 8-bit BMP laid out in cells.
 */
#include "type_face.h"

#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {
FT_Face as_face(void *face)
{
    return static_cast<FT_Face>(face);
}
// The range 32 to 126 holds 95 characters, so at 16 per row the grid has 6 rows, the last holding
// 15.
const int FIRST_CHAR = 32, LAST_CHAR = 126, CELLS_PER_ROW = 16;
}  // namespace

TypeFace::TypeFace(const std::string &path)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        throw std::runtime_error("FreeType did not start");
    FT_Face f;
    if (FT_New_Face(lib, path.c_str(), 0, &f))
        throw std::runtime_error("cannot open font " + path);
    // The members are set only after both calls succeed, because a constructor that throws never
    // runs the destructor.
    library = lib;
    face = f;
}

TypeFace::~TypeFace()
{
    FT_Done_Face(as_face(face));
    FT_Done_FreeType(static_cast<FT_Library>(library));
}

void TypeFace::set_size(int pixel_size)
{
    FT_Set_Pixel_Sizes(as_face(face), 0, pixel_size);
}

int TypeFace::line_height(int pixel_size)
{
    set_size(pixel_size);
    FT_Size_Metrics &m = as_face(face)->size->metrics;
    // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels. descender is negative, so
    // the difference spans the full line: ascender 768 and descender -192 give 15.
    return (int)((m.ascender - m.descender) >> 6);
}

int TypeFace::text_width(const std::string &text, int pixel_size)
{
    set_size(pixel_size);
    int width = 0;
    // Each byte counts as one character and no kerning is applied. A character the face cannot
    // load adds nothing.
    for (unsigned char ch : text) {
        if (FT_Load_Char(as_face(face), ch, FT_LOAD_DEFAULT))
            continue;
        width += (int)(as_face(face)->glyph->advance.x >> 6);
    }
    return width;
}

void TypeFace::draw(Image &image, const std::string &text, int pixel_size, int x, int y,
                    const std::function<Rgb(int, int)> &paint, float alpha)
{
    set_size(pixel_size);
    // (x, y) is the top of the line box, so the baseline lies `ascent` below it and each glyph's
    // top row sits bitmap_top above the baseline.
    int ascent = (int)(as_face(face)->size->metrics.ascender >> 6);
    for (unsigned char ch : text) {
        if (FT_Load_Char(as_face(face), ch, FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot g = as_face(face)->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; row++)
            for (unsigned col = 0; col < g->bitmap.width; col++) {
                // Coverage from 0 to 255 becomes 0 to 1 and scales alpha. Blank pixels are
                // skipped, and paint receives image coordinates so a gradient spans the whole
                // line.
                float cover = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
                int px = x + g->bitmap_left + (int)col, py = y + ascent - g->bitmap_top + (int)row;
                if (cover > 0)
                    image.blend(px, py, paint(px, py), cover * alpha);
            }
        x += (int)(g->advance.x >> 6);
    }
}

void TypeFace::draw(Image &image, const std::string &text, int pixel_size, int x, int y, Rgb colour, float alpha)
{
    draw(image, text, pixel_size, x, y, [colour](int, int) { return colour; }, alpha);
}

void TypeFace::draw_title(Image &image, const std::string &text, int pixel_size, int cx, int y,
                          const std::function<Rgb(int, int)> &paint, Rgb shadow, int shadow_offset)
{
    // Nine shadow copies are drawn at offsets of -2, 0 and 2 around shadow_offset, each at 0.18.
    // They overlap most in the middle and fade at the rim.
    int x = cx - text_width(text, pixel_size) / 2;
    // A blurred shadow from a few offset copies, then the letters.
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            draw(image, text, pixel_size, x + shadow_offset + dx * 2, y + shadow_offset + dy * 2, shadow, 0.18f);
    draw(image, text, pixel_size, x, y, paint);
}

void TypeFace::write_font_grid(const std::string &path, int pixel_size)
{
    set_size(pixel_size);
    FT_Face f = as_face(face);
    int ascent = (int)(f->size->metrics.ascender >> 6);
    int height = line_height(pixel_size);

    struct Glyph {
        int width = 0;
        std::vector<unsigned char> ink;  // width x height
    };
    std::vector<Glyph> glyphs;
    for (int ch = FIRST_CHAR; ch <= LAST_CHAR; ch++) {
        Glyph glyph;
        // Any printable character that fails to render aborts the write.
        if (FT_Load_Char(f, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            throw std::runtime_error("font lacks a printable character");
        FT_GlyphSlot g = f->glyph;
        int left = std::max(0, (int)g->bitmap_left);
        // A cell is as wide as the advance or the ink, whichever is larger, and at least 1. A
        // glyph with a negative bitmap_left is moved right to column 0 rather than cut.
        glyph.width = std::max({1, (int)(g->advance.x >> 6), left + (int)g->bitmap.width});
        glyph.ink.assign(glyph.width * height, 0);
        for (unsigned row = 0; row < g->bitmap.rows; row++)
            for (unsigned col = 0; col < g->bitmap.width; col++) {
                // Mono bitmap rows pack 8 pixels per byte, most significant bit first.
                int byte = g->bitmap.buffer[row * g->bitmap.pitch + col / 8];
                if (!(byte & (0x80 >> (col % 8))))
                    continue;
                int px = left + (int)col, py = ascent - g->bitmap_top + (int)row;
                if (px >= 0 && px < glyph.width && py >= 0 && py < height)
                    glyph.ink[py * glyph.width + px] = 1;
            }
        glyphs.push_back(glyph);
    }

    // Each cell has a one-pixel border of colour 255 on every side. A row is 1 plus each cell's
    // width plus 1, and the grid is rows times (height + 1) plus 1 tall, so 6 rows of height 15
    // give 97.
    int rows = ((int)glyphs.size() + CELLS_PER_ROW - 1) / CELLS_PER_ROW;
    int grid_w = 1;
    for (int r = 0; r < rows; r++) {
        int row_w = 1;
        for (int i = r * CELLS_PER_ROW; i < std::min((int)glyphs.size(), (r + 1) * CELLS_PER_ROW); i++)
            row_w += glyphs[i].width + 1;
        grid_w = std::max(grid_w, row_w);
    }
    int grid_h = rows * (height + 1) + 1;
    BITMAP *bmp = create_bitmap_ex(8, grid_w, grid_h);
    clear_to_color(bmp, 255);
    for (int i = 0; i < (int)glyphs.size(); i++) {
        int cell_x = 1, cell_y = 1 + (i / CELLS_PER_ROW) * (height + 1);
        // cell_x sums the widths of the earlier glyphs in the same row.
        for (int j = (i / CELLS_PER_ROW) * CELLS_PER_ROW; j < i; j++)
            cell_x += glyphs[j].width + 1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < glyphs[i].width; x++)
                putpixel(bmp, cell_x + x, cell_y + y, glyphs[i].ink[y * glyphs[i].width + x]);
    }
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; i++)
        pal[i].r = pal[i].g = pal[i].b = 0;
    // Allegro palette channels run from 0 to 63. Index 1 is white ink, 255 is yellow for the
    // borders, and all other indices are black.
    pal[1].r = pal[1].g = pal[1].b = 63;
    pal[255].r = pal[255].g = 63;
    // save_bmp returns nonzero on failure. The bitmap is freed before the throw.
    int failed = save_bmp(path.c_str(), bmp, pal);
    destroy_bitmap(bmp);
    if (failed)
        throw std::runtime_error("cannot write " + path);
}
