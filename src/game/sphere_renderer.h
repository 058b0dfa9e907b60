#pragma once

#include <allegro.h>

// Sphere mapping for the ball: a flat texture wrapped once around a sphere,
// longitude across its width and latitude down its height, in the library's
// 16.16 fixed point with angles of 256 units a turn.

// out = the turn get_rotation_matrix(b, 0, c) followed by the turn about the
// y axis by a. For the ball, b tilts the texture forward and a spins it.
void make_sphere_matrix(MATRIX *out, fixed a, fixed b, fixed c);

// Draws the disc of radius r centred at (cx, cy) of dst, every pixel taken
// from tex as seen on the sphere turned by m. Pixels outside the disc keep
// what dst held. r may be at most 181, where r * r * 65536 still fits 32 bits.
void draw_textured_sphere(BITMAP *dst, int cx, int cy, int r, BITMAP *tex, MATRIX *m);
