/*
 * Procedural painting helpers for the data generator. Each one draws straight into an Image
 * through its set, get, blend and fill calls and the Rgb arithmetic of mix, scale and add. Most
 * walk every pixel, or a bounding box padded by a pixel or two so that soft edges are reached.
 * Coverage is worked out from a distance and handed to blend as alpha, which is what antialiases
 * the edges. vignette and grain skip see-through pixels, and since later calls blend over earlier
 * ones, the order a caller paints in decides what ends up on top.
 */
#include "art.h"

#include <algorithm>
#include <cmath>

// The stops list holds two or more entries, since each row mixes stops i and i + 1.
void vertical_gradient(Image &image, const std::vector<Rgb> &stops)
{
    int h = image.height();
    for (int y = 0; y < h; y++) {
        // Row 0 maps to 0 and the last row to stops.size() - 1, for example row 479 of 480 with
        // three stops gives t = 2; the max(1, ...) keeps a one-row picture from dividing by zero.
        float t = (float)y / std::max(1, h - 1) * (stops.size() - 1);
        // On the last row t equals the last index, so the min drops i back by one and mixes with
        // weight 1, landing exactly on the last stop.
        int i = std::min((int)t, (int)stops.size() - 2);
        Rgb c = mix(stops[i], stops[i + 1], t - i);
        for (int x = 0; x < image.width(); x++)
            image.set(x, y, c);
    }
}

// Brightness becomes 1 - strength * d² with d the distance from the centre over the half-diagonal,
// so the centre is untouched and the corners keep 1 - strength, for example 0.4 at strength 0.6.
void vignette(Image &image, float strength)
{
    float cx = image.width() / 2.0f, cy = image.height() / 2.0f;
    float reach = std::hypot(cx, cy);
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            if (image.transparent(x, y))
                continue;
            float d = std::hypot(x - cx, y - cy) / reach;
            image.set(x, y, scale(image.get(x, y), 1.0f - strength * d * d));
        }
}

// Both noise coordinates are divided by the width, so noise cells stay square on pictures that are
// not square.
void grain(Image &image, const TileNoise &noise, float cells, float amount)
{
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            if (image.transparent(x, y))
                continue;
            float n = noise.fractal(x * cells / image.width(), y * cells / image.width(), 4);
            // The noise is centred on 0.5, so a value of 0.5 leaves the pixel unchanged and values
            // of 0 or 1 change it by the full amount.
            image.set(x, y, scale(image.get(x, y), 1.0f + (n - 0.5f) * 2 * amount));
        }
}

namespace {
// Signed distance to a rounded rectangle: negative inside, zero on the outline, positive outside.
// The box is shrunk by radius and the radius is subtracted again, which rounds the corners. For a
// 0..100 square with radius 10, the centre gives qx = qy = -40, then -40 - 10 = -50, exactly 50
// pixels inside the edge.
float rounded_box_distance(float x, float y, int x0, int y0, int x1, int y1, float radius)
{
    float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    float hx = (x1 - x0) / 2.0f - radius, hy = (y1 - y0) / 2.0f - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}
}  // namespace

void panel(Image &image, int x0, int y0, int x1, int y1, float radius, Rgb fill, float alpha, Rgb rim)
{
    // The loop reaches two pixels past the box so the half-pixel antialiased edge and the rim ring
    // are covered.
    for (int y = y0 - 2; y <= y1 + 2; y++)
        for (int x = x0 - 2; x <= x1 + 2; x++) {
            float d = rounded_box_distance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius);
            // Coverage is 1 half a pixel inside the outline and 0 half a pixel outside it, linear
            // in between.
            float inside = std::clamp(0.5f - d, 0.0f, 1.0f);
            float t = (float)(y - y0) / std::max(1, y1 - y0);
            // The fill is brightened to 1.15 at the top and fades to 0.85 at the bottom.
            image.blend(x, y, scale(fill, 1.15f - 0.3f * t), inside * alpha);
            // Peaks where d is -1, giving a ring about two pixels wide just inside the outline.
            float edge = std::clamp(1.0f - std::fabs(d + 1.0f), 0.0f, 1.0f);
            image.blend(x, y, rim, edge * 0.8f);
        }
}

void shaded_sphere(Image &image, float cx, float cy, float r, Rgb base, Rgb highlight)
{
    const float lx = -0.5f, ly = -0.6f, lz = 0.62f;  // light from the top left, towards the viewer
    for (int y = (int)(cy - r - 1); y <= (int)(cy + r + 1); y++)
        for (int x = (int)(cx - r - 1); x <= (int)(cx + r + 1); x++) {
            // Each pixel centre becomes a point on the unit disc, from which the surface normal is
            // built.
            float nx = (x + 0.5f - cx) / r, ny = (y + 0.5f - cy) / r;
            float d2 = nx * nx + ny * ny;
            // Coverage is the pixel's distance to the circle's edge plus 0.5, so the outline is
            // antialiased.
            float cover = std::clamp((1.0f - std::sqrt(d2)) * r + 0.5f, 0.0f, 1.0f);
            if (cover <= 0)
                continue;
            // Edge pixels can have d2 a little over 1 while still partly covered; the max keeps
            // the square root defined.
            float nz = std::sqrt(std::max(0.0f, 1.0f - d2));
            float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            // 2 * diffuse * nz - lz is the z part of the light reflected about the normal, that is
            // how much of it heads to the viewer; the power of 24 keeps the spot small.
            float specular = std::pow(std::max(0.0f, 2 * diffuse * nz - lz), 24.0f);
            Rgb c = scale(base, 0.25f + 0.85f * diffuse);
            c = mix(c, highlight, std::min(1.0f, specular));
            // Light bouncing back from the ground brightens the lower rim a little.
            c = add(c, scale(base, 0.15f * std::max(0.0f, ny) * (1 - nz)));
            image.blend(x, y, c, cover);
        }
}

void soft_shadow(Image &image, float cx, float cy, float rx, float ry, float strength)
{
    for (int y = (int)(cy - ry - 2); y <= (int)(cy + ry + 2); y++)
        for (int x = (int)(cx - rx - 2); x <= (int)(cx + rx + 2); x++) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            // Alpha is strength at the centre and falls to 0 at the ellipse's rim, as 1 - d².
            if (d < 1)
                image.blend(x, y, palette::black, strength * (1 - d * d));
        }
}

void sun_rays(Image &image, float cx, float cy, int count, Rgb colour, float alpha)
{
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            float a = std::atan2(y - cy, x - cx);
            // The cosine of the angle times count gives count bright sectors around the point.
            float wave = 0.5f + 0.5f * std::cos(a * count);
            // Stretching by 6 around 0.5 makes each ray fully drawn above about 0.58 and absent
            // below about 0.42, so edges are crisp with a short ramp.
            float soft = std::clamp((wave - 0.5f) * 6 + 0.5f, 0.0f, 1.0f);
            // Ray strength grows from nothing at the point to full at 160 pixels away.
            float fall = std::min(1.0f, std::hypot(x - cx, y - cy) / 160.0f);
            image.blend(x, y, colour, soft * alpha * fall);
        }
}

void stars(Image &image, Random &random, int count, Rgb colour)
{
    for (int i = 0; i < count; i++) {
        // Each star draws x, y and then b from random in that order, so a given seed always gives
        // the same field.
        float x = random.range(0, (float)image.width()), y = random.range(0, (float)image.height());
        float b = random.unit();
        // b sets both alpha (0.3 to 1) and radius; above 0.93 stars get radius 1.4, and above 0.97
        // they also get an 8-pixel cross.
        float size = b > 0.93f ? 1.4f : 0.7f;
        image.fill_circle(x, y, size, colour, 0.3f + 0.7f * b);
        if (b > 0.97f) {
            image.draw_line(x - 4, y, x + 4, y, 0.8f, colour, 0.5f);
            image.draw_line(x, y - 4, x, y + 4, 0.8f, colour, 0.5f);
        }
    }
}

void perspective_floor(Image &image, int horizon, float tile, Rgb light, Rgb dark, Rgb line, float fade)
{
    float cx = image.width() / 2.0f;
    const float eye = 220.0f;
    for (int y = horizon + 1; y < image.height(); y++) {
        // The row just below the horizon has depth 220 and the row 220 pixels below it has depth
        // 1.
        float depth = eye / (y - horizon);  // distance along the ground
        // Haze reaches 1 once depth passes 8 / fade; at fade 0.9 that is depth 8.9, so the roughly
        // 24 rows next to the horizon vanish completely.
        float haze = std::clamp(fade * depth / 8.0f, 0.0f, 1.0f);
        for (int x = 0; x < image.width(); x++) {
            // Scaling the horizontal offset by depth makes tile columns converge on the picture's
            // centre.
            float wx = (x - cx) * depth / 100.0f, wz = depth * 3.0f;
            float u = wx / tile * 10, v = wz / tile * 10;
            float fu = u - std::floor(u), fv = v - std::floor(v);
            // The parity of the summed tile indices alternates the colours, including the negative
            // indices left of the centre.
            bool checker = (((int)std::floor(u) + (int)std::floor(v)) & 1) != 0;
            Rgb c = checker ? light : dark;
            // Grout lines widen with depth, up to half a tile, so distant lines stay visible.
            float edge_width = std::min(0.5f, 0.04f * depth);
            if (fu < edge_width || fv < edge_width)
                c = mix(c, line, 0.6f * (1 - haze));
            image.blend(x, y, c, 1.0f - haze);
        }
    }
}
