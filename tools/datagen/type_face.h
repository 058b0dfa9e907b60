#pragma once

#include "image.h"

#include <functional>
#include <string>

// One TrueType face, used two ways: anti-aliased lettering on our pictures,
// and one-bit glyphs laid out in the library's font grid for `dat` to grab.
class TypeFace {
public:
    explicit TypeFace(const std::string &path);
    ~TypeFace();
    TypeFace(const TypeFace &) = delete;
    TypeFace &operator=(const TypeFace &) = delete;

    int text_width(const std::string &text, int pixel_size);
    int line_height(int pixel_size);

    // Letters whose colour comes from `paint` at each pixel (for gradients);
    // (x, y) is the top-left corner of the line box.
    void draw(Image &image, const std::string &text, int pixel_size, int x, int y,
              const std::function<Rgb(int, int)> &paint, float alpha = 1.0f);
    void draw(Image &image, const std::string &text, int pixel_size, int x, int y, Rgb colour,
              float alpha = 1.0f);
    // Centred on `cx`, with a soft drop shadow.
    void draw_title(Image &image, const std::string &text, int pixel_size, int cx, int y,
                    const std::function<Rgb(int, int)> &paint, Rgb shadow, int shadow_offset);

    // The printable ASCII range as a grid picture: colour 255 between the
    // cells, 0 the ground, 1 the ink. Every cell is one line high, so the
    // grabbed font's text_height is that height.
    void write_font_grid(const std::string &path, int pixel_size);

private:
    void set_size(int pixel_size);

    void *library;
    void *face;
};
