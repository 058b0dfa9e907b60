// One frame of the play screen on the busiest view our levels can show: both
// layers full of blocks and prizes in every visible cell, particles flying.
// Compare it with BM_FullScreenBlit32 of the same run.
// Run under a display (scripts/with-display build/bench/rolvi_bench).

#include "game/explosive_text_particle.h"
#include "game/game_kernel.h"
#include "game/spark_particle.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const int STONE = 1, BRICK = 5, STEEL = 7, COIN = 20, STAR = 22, KEY = 23;

bool open_play_screen()
{
    static const bool opened = [] {
        if (!system_driver && allegro_init() != 0)
            return false;
        install_timer();
        install_keyboard();
        set_color_depth(32);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
            return false;
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
        // The data files are found the way the game finds them.
        return create_scene(4800, 2000) == 0 && chdir(ROLVI_GAME_DIR) == 0;
    }();
    return opened;
}

// Where the benchmark's scratch files go: the folder TMPDIR names, as for the
// tests, else /tmp.
std::string temp_folder()
{
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Every other cell a block on both layers (ten polygons), the cells between
// them floor with a prize on it; the ball's start cell is floor.
void fill_busiest_view(CTileMap &map, int cx, int cy)
{
    const int prizes[] = {COIN, STAR, KEY};
    for (int x = cx - 8; x <= cx + 8; x++)
        for (int y = cy - 6; y <= cy + 6; y++) {
            bool block = (x + y + cx + cy) % 2 == 1;
            map.set_tile(x, y, 0, block ? STEEL : STONE);
            map.set_tile(x, y, 1, block ? BRICK : prizes[(x + 2 * y) % 3]);
        }
    map.start_x = cx;
    map.start_y = cy;
}

void add_flying_particles(CGameKernel &kernel)
{
    srand(7);
    float bx = kernel.ball.x, by = kernel.ball.y;
    for (int i = 0; i < 400; i++)
        kernel.particles.add_particle(new CSparkParticle(bx + rand() % 600 - 300, by + rand() % 400 - 200,
                                                         (rand() % 800 - 400) / 100.0f, (rand() % 800 - 400) / 100.0f,
                                                         makecol(255, 200, 0), 1000, 3));
    for (int i = 0; i < 20; i++)
        kernel.particles.add_particle(new CExplosiveTextParticle(bx + rand() % 600 - 300, by + rand() % 400 - 200,
                                                                 0, -1, makecol(255, 0, 0), 1000, "+100", font));
}

void BM_DrawFrameBusiestView(benchmark::State &state)
{
    if (!open_play_screen()) {
        state.SkipWithError("needs an X display and the game's data in build/game");
        return;
    }
    std::string level = temp_folder() + "/rolvi-bench-XXXXXX";
    int fd = mkstemp(&level[0]);
    if (fd < 0) {
        state.SkipWithError("cannot make a level file in the temporary folder");
        return;
    }
    close(fd);
    auto kernel = std::make_unique<CGameKernel>();
    kernel->init();
    fill_busiest_view(kernel->tile_map, 128, 128);
    kernel->tile_map.save_map(level.c_str());
    kernel->load_level_file(level.c_str());
    unlink(level.c_str());
    add_flying_particles(*kernel);

    for (auto _ : state)
        kernel->draw_frame();
    state.counters["particles"] = (double)kernel->particles.get_particles().size();
    kernel->shutdown();
}
BENCHMARK(BM_DrawFrameBusiestView)->Unit(benchmark::kMillisecond);

}  // namespace
