#pragma once

#include "image.h"
#include "noise.h"

// The game's palette: deep night blues for grounds, teal for the ball and
// highlights, warm gold for titles and prizes.
namespace palette {
const Rgb night = {0.03f, 0.04f, 0.12f};
const Rgb navy = {0.07f, 0.10f, 0.28f};
const Rgb indigo = {0.20f, 0.13f, 0.42f};
const Rgb teal = {0.05f, 0.62f, 0.66f};
const Rgb aqua = {0.45f, 0.92f, 0.95f};
const Rgb gold = {1.00f, 0.78f, 0.22f};
const Rgb amber = {0.90f, 0.48f, 0.10f};
const Rgb cream = {1.00f, 0.96f, 0.84f};
const Rgb crimson = {0.70f, 0.08f, 0.14f};
const Rgb white = {1, 1, 1};
const Rgb black = {0, 0, 0};
}  // namespace palette

// Top-to-bottom blend through the given stops (evenly spaced).
void vertical_gradient(Image &image, const std::vector<Rgb> &stops);
// Darkens towards the corners.
void vignette(Image &image, float strength);
// Multiplies every pixel by 1 +- `amount` of fractal noise, for grain.
void grain(Image &image, const TileNoise &noise, float cells, float amount);
// A rounded, see-through dark panel with a light rim.
void panel(Image &image, int x0, int y0, int x1, int y1, float radius, Rgb fill, float alpha, Rgb rim);
// A lit sphere: light from the top left, a specular spot and a dark rim.
void shaded_sphere(Image &image, float cx, float cy, float r, Rgb base, Rgb highlight);
// A soft elliptical shadow under things that stand on the ground.
void soft_shadow(Image &image, float cx, float cy, float rx, float ry, float strength);
// Rays from a point, alternately lighter, for festive grounds.
void sun_rays(Image &image, float cx, float cy, int count, Rgb colour, float alpha);
// Scattered stars of varying brightness.
void stars(Image &image, Random &random, int count, Rgb colour);
// A floor of square tiles seen in perspective, from `horizon` down.
void perspective_floor(Image &image, int horizon, float tile, Rgb light, Rgb dark, Rgb line, float fade_to_horizon);
