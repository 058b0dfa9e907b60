#pragma once

#include <string>
#include <vector>

// A colour with channels 0..1; values outside are clamped when saved.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb rgb(int r, int g, int b);
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb c, float f);
Rgb add(Rgb a, Rgb b);

// A picture under construction, in floating point so that shading and
// blending do not band; pixels can be marked see-through (saved in the
// library's mask colour).
class Image {
public:
    Image(int width, int height, Rgb fill = Rgb());

    int width() const { return w; }
    int height() const { return h; }

    Rgb get(int x, int y) const { return pixels[index(x, y)]; }
    void set(int x, int y, Rgb c);
    // Lays `c` over the pixel with coverage `alpha` (0..1); off-picture pixels are ignored.
    void blend(int x, int y, Rgb c, float alpha);
    void blend_wrapped(int x, int y, Rgb c, float alpha);

    bool transparent(int x, int y) const { return see_through[index(x, y)]; }
    void set_transparent(int x, int y, bool on);
    void make_all_transparent();

    // Anti-aliased filled disc, and a filled rectangle.
    void fill_circle(float cx, float cy, float radius, Rgb c, float alpha = 1.0f);
    void fill_rect(int x0, int y0, int x1, int y1, Rgb c, float alpha = 1.0f);
    // Filled convex or concave polygon (even-odd rule), 4x4 supersampled edges.
    void fill_polygon(const std::vector<float> &xy, Rgb c, float alpha = 1.0f);
    void draw_line(float x0, float y0, float x1, float y1, float thickness, Rgb c, float alpha = 1.0f);

    // Writes a 24-bit BMP through the library; see-through pixels become
    // magenta, and opaque magenta is nudged so that it stays opaque.
    void save(const std::string &path) const;

private:
    int index(int x, int y) const { return y * w + x; }

    int w, h;
    std::vector<Rgb> pixels;
    std::vector<bool> see_through;
};
