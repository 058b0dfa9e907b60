// The ball's share of a frame: one physics tick and one sphere render of the
// game's 64 x 64 texture, next to a full-screen blit at 32 bits as the yardstick.
// Run under a display (scripts/with-display build/bench/rolvi_bench).

#include "game/ball.h"
#include "game/sphere_renderer.h"
#include "game/tile_map.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool start_library()
{
    static const bool started = [] {
        if (allegro_init() != 0) {
            std::fprintf(stderr, "ball_bench: the library needs an X display\n");
            return false;
        }
        set_color_depth(32);
        return true;
    }();
    return started;
}

BITMAP *make_ball_texture(int size)
{
    BITMAP *tex = create_bitmap_ex(32, size, size);
    for (int v = 0; v < size; v++)
        for (int u = 0; u < size; u++)
            putpixel(tex, u, v, ((u / 6 + v / 6) % 2) ? makecol32(230, 40, 40) : makecol32(250, 250, 250));
    return tex;
}

// A floor of 8 x 8 cells walled all round; the ball is thrown at a wall
// every tick so the probes, a hit and its bounce are all paid for.
void BM_UpdatePhysicsTick(benchmark::State &state)
{
    if (!start_library()) {
        state.SkipWithError("no display");
        return;
    }
    auto map = std::make_unique<CTileMap>();
    map->tile_types[1].solid = false;
    map->tile_types[2].solid = true;
    for (int cx = 10; cx < 20; cx++)
        for (int cy = 10; cy < 20; cy++)
            map->set_tile(cx, cy, 0, (cx == 10 || cx == 19 || cy == 10 || cy == 19) ? 2 : 1);
    CBall ball;
    ball.map = map.get();
    ball.controller.use_mouse = false;
    ball.controller.use_joystick = false;
    srand(1);
    int tick = 0;
    for (auto _ : state) {
        ball.x = 11 * 64 - 4;  // probe 3 lands in the wall column
        ball.y = 12 * 64 + (tick++ % 64);
        ball.z = 0.85f;
        ball.dx = -6;
        ball.dy = 1.5f;
        benchmark::DoNotOptimize(ball.update_physics());
    }
}
BENCHMARK(BM_UpdatePhysicsTick);

void BM_SphereRender64(benchmark::State &state)
{
    if (!start_library()) {
        state.SkipWithError("no display");
        return;
    }
    BITMAP *tex = make_ball_texture(64);
    BITMAP *cache = create_bitmap_ex(32, 64, 64);
    int angle = 0;
    for (auto _ : state) {
        MATRIX m;
        make_sphere_matrix(&m, itofix(angle & 255), itofix((angle * 3) & 255), 0);
        draw_textured_sphere(cache, 32, 32, 32, tex, &m);
        angle++;
        benchmark::ClobberMemory();
    }
    destroy_bitmap(cache);
    destroy_bitmap(tex);
}
BENCHMARK(BM_SphereRender64);

void BM_FullScreenBlit32(benchmark::State &state)
{
    if (!start_library()) {
        state.SkipWithError("no display");
        return;
    }
    BITMAP *from = create_bitmap_ex(32, 640, 480);
    BITMAP *to = create_bitmap_ex(32, 640, 480);
    clear_to_color(from, makecol32(10, 20, 30));
    for (auto _ : state) {
        blit(from, to, 0, 0, 0, 0, 640, 480);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(to);
    destroy_bitmap(from);
}
BENCHMARK(BM_FullScreenBlit32);

}  // namespace

BENCHMARK_MAIN();
