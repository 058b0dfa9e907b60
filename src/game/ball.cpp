#include "game/ball.h"

#include "core/raise_error.h"
#include "game/explosive_text_particle.h"
#include "game/particle_system.h"
#include "game/spark_particle.h"
#include "game/sphere_renderer.h"
#include "game/tile_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const int FLOOR_LAYER = 0;
const int PRIZE_LAYER = 1;
const int HALF = CBall::SIZE / 2;
const float MAP_EDGE = CTileMap::MAP_SIZE * CTileMap::TILE_SIZE;

// Speed and height tuning; the decimal ones are meant as doubles.
const double PUSH = 0.65;
const double FALL_PULL = 0.35;
const double SINK = 0.15;
const double FRICTION = 0.1;
const double DEAD_ZONE = 0.11;
const double CEILING_DAMPING = 0.8;
const float SPEED_LIMIT = 10;
const float CEILING = 15;
const float LOST_DEPTH = -15;

// Probe points 6 pixels inside the ball's square: side middles first, then
// corners; a side only reflects across it, a corner reflects both ways.
struct WallProbe {
    int ox, oy;
    bool flip_x, flip_y;
};
const WallProbe WALL_PROBES[] = {
    {25, 6, false, true},  {25, 44, false, true}, {6, 25, true, false}, {44, 25, true, false},
    {6, 6, true, true},    {6, 44, true, true},   {44, 6, true, true},  {44, 44, true, true},
};

int cell_of(float coordinate)
{
    // Truncation toward zero puts everything above -64 into cell 0.
    return static_cast<int>(coordinate) / CTileMap::TILE_SIZE;
}

int cell_of_middle(float coordinate)
{
    return (static_cast<int>(coordinate) + HALF) / CTileMap::TILE_SIZE;
}

// The same as int(v) != 0, without converting values that fit no int.
bool at_least_one(float v)
{
    return v >= 1 || v <= -1;
}

float wrap_angle(float angle)
{
    // The overshoot is dropped on purpose: the texture snaps to the other end.
    if (angle < 0)
        return 255;
    if (angle > 255)
        return 0;
    return angle;
}

float clamp_speed(float v)
{
    if (v < -SPEED_LIMIT)
        return -SPEED_LIMIT;
    if (v > SPEED_LIMIT)
        return SPEED_LIMIT;
    return v;
}

// However hard a wall throws the ball back, one tick cannot carry it past the
// map's edge, where the move stops anyway. Held within that, the speed stays
// finite: a factor that overflows it would leave an infinity that the next
// floor's factor of 0 turns into NaN.
float bounce(float v, float factor)
{
    return std::clamp(v * factor, -MAP_EDGE, MAP_EDGE);
}

float slow_down(float v)
{
    if (v > 0)
        v -= FRICTION;
    if (v < 0)
        v += FRICTION;
    return v;
}

float dead_zone(float v)
{
    if ((0 < v && v < DEAD_ZONE) || (-DEAD_ZONE < v && v < 0))
        return 0;
    return v;
}

}  // namespace

CBall::CBall()
    : x(0), y(0), z(0), dx(0), dy(0), dz(0), sprite(NULL), shadow(NULL), spr_cache(NULL),
      angle_x(0), angle_y(0), lives(3), score(0), map(NULL), particle_system(NULL)
{
    controller.set_use_mouse(true);
    controller.set_use_joystick(true);
    controller.set_use_keyboard(true);
}

CBall::~CBall()
{
    if (spr_cache) {
        destroy_bitmap(spr_cache);
        spr_cache = NULL;
    }
}

int CBall::update_physics()
{
    if (!map)
        return GO_ON;
    if (z < LOST_DEPTH)
        return LOST;

    turn_texture();
    steer();
    const bool on_exit = floor_step();
    const bool over_walls = z > 0;
    limit_and_slow_down();

    float new_x = x + dx;
    float new_y = y + dy;
    if (over_walls)
        bounce_off_walls(new_x, new_y);
    commit(new_x, new_y);
    pick_up();
    return on_exit ? ON_EXIT : GO_ON;
}

void CBall::turn_texture()
{
    // Only a speed of a whole pixel a tick or more turns the texture.
    if (!at_least_one(dx) && !at_least_one(dy) && !at_least_one(dz))
        return;
    // Past a quarter turn about the horizontal axis the texture is upside
    // down, so the horizontal turn runs the other way.
    const bool upright = (0 <= angle_y && angle_y <= 64) || angle_y >= 192;
    angle_x = upright ? angle_x - dx : angle_x + dx;
    angle_y = angle_y - dy;
    angle_x = wrap_angle(angle_x);
    angle_y = wrap_angle(angle_y);
}

void CBall::steer()
{
    const int bits = controller.read_input_bits();
    if (bits & CTRL_UP)
        dy -= PUSH;
    if (bits & CTRL_DOWN)
        dy += PUSH;
    if (bits & CTRL_LEFT)
        dx -= PUSH;
    if (bits & CTRL_RIGHT)
        dx += PUSH;
}

// Lets the tile under the ball's middle act on it, or lets the ball sink.
// True when the ball touched an exit tile.
bool CBall::floor_step()
{
    const int floor = map->get_tile(cell_of_middle(x), cell_of_middle(y), FLOOR_LAYER);
    const bool in_contact_band = 0 < z && z < 1;
    if (!in_contact_band) {
        z = z - SINK;
        return false;
    }
    if (floor <= 0) {
        dz = dz - FALL_PULL;
        return false;
    }
    CTileType &tile = map->tile_types[floor];
    apply_floor_tile(tile);
    return tile.exit_level;
}

void CBall::apply_floor_tile(CTileType &floor)
{
    // An exit that refuses the ball stays quiet.
    const bool refused_exit = floor.exit_level && map->indispensable_left > 0;
    if (floor.sample && !refused_exit) {
        const int r1 = rand();
        const int r2 = rand();
        sound_player.play(floor.sample, 180 + r2 % 50, 128, 875 + r1 % 250, 0);
    }
    dx = dx + floor.adx;
    dy = dy + floor.ady;
    dz = dz + floor.adz;
    dx = dx * floor.mdx;
    dy = dy * floor.mdy;
    dz = dz * floor.mdz;
    if (dz < 0)
        dz = 0;
    z = 1;
}

void CBall::limit_and_slow_down()
{
    dy = clamp_speed(dy);
    dx = clamp_speed(dx);
    dz = clamp_speed(dz);
    dy = slow_down(dy);
    dx = slow_down(dx);
    dy = dead_zone(dy);
    dx = dead_zone(dx);
    if (dz > 0)
        dz -= SINK;
}

// At most one wall hit a tick; the move is then redone with the new velocity
// and not probed again.
void CBall::bounce_off_walls(float &new_x, float &new_y)
{
    for (const WallProbe &probe : WALL_PROBES) {
        const float px = new_x + probe.ox;
        const float py = new_y + probe.oy;
        const int index = map->get_tile(cell_of(px), cell_of(py), FLOOR_LAYER);
        if (index <= 0 || !map->tile_types[index].solid)
            continue;
        CTileType &wall = map->tile_types[index];
        if (probe.flip_x)
            dx = -dx;
        if (probe.flip_y)
            dy = -dy;
        dx = bounce(dx, wall.bounce_factor);
        dy = bounce(dy, wall.bounce_factor);
        make_sparks(px, py);
        if (wall.sample) {
            const int r1 = rand();
            const int r2 = rand();
            const int r3 = rand();
            sound_player.play(wall.sample, 200 + r3 % 56, 96 + r2 % 64, 850 + r1 % 300, 0);
        }
        new_x = x + dx;
        new_y = y + dy;
        return;
    }
}

void CBall::make_sparks(float px, float py)
{
    if (!particle_system)
        return;
    // The bound is drawn anew before every spark.
    for (int n = 0; n < rand() % 10 + 5; n++) {
        const float spark_x = static_cast<double>(px) + rand() % 6 - 3;
        const float spark_y = static_cast<double>(py) + rand() % 6 - 3;
        float spark_dx = (rand() % 300) / 100.0f;
        if (dx < 0)
            spark_dx = -spark_dx;
        float spark_dy = (rand() % 300) / 100.0f;
        if (dy < 0)
            spark_dy = -spark_dy;
        const int color = makecol(255, 200 + rand() % 55, 0);
        const int life = 5 + rand() % 15;
        particle_system->add_particle(
            new CBaseParticle(spark_x, spark_y, spark_dx, spark_dy, color, life));
    }
}

void CBall::commit(float new_x, float new_y)
{
    x = new_x;
    y = new_y;
    z = z + dz;
    if (new_x < 0)
        x = 0;
    if (new_x > MAP_EDGE)
        x = MAP_EDGE;
    if (new_y < 0)
        y = 0;
    if (new_y > MAP_EDGE)
        y = MAP_EDGE;
    if (z > CEILING) {
        z = CEILING;
        if (dz > 0)
            dz = dz * CEILING_DAMPING;
    }
}

void CBall::pick_up()
{
    const int cell_x = cell_of_middle(x);
    const int cell_y = cell_of_middle(y);
    const int index = map->get_tile(cell_x, cell_y, PRIZE_LAYER);
    if (index <= 0 || z < 0)
        return;
    CTileType &prize = map->tile_types[index];
    if (!prize.indispensable && !prize.is_a_prize)
        return;

    score += prize.score;
    if (prize.indispensable)
        map->indispensable_left -= 1;
    map->set_tile(cell_x, cell_y, PRIZE_LAYER, 0);
    if (prize.sample) {
        const int r1 = rand();
        const int r2 = rand();
        const int r3 = rand();
        sound_player.play(prize.sample, 230 + r3 % 26, 96 + r2 % 64, 950 + r1 % 100, 0);
    }
    if (particle_system)
        make_pick_up_particles(prize.score);
}

void CBall::make_pick_up_particles(int prize_score)
{
    // The magnitude in unsigned arithmetic, so that even the lowest int prints.
    const unsigned magnitude =
        prize_score < 0 ? 0u - static_cast<unsigned>(prize_score) : static_cast<unsigned>(prize_score);
    char text[32];
    uszprintf(text, sizeof text, "%c%u", prize_score > 0 ? '+' : '-', magnitude);

    const float text_dy = (25 + rand() % 100) / -100.0f;
    const int text_color = makecol(255, 128 + rand() % 128, 0);
    const int text_life = 30 + rand() % 30;
    particle_system->add_particle(
        new CExplosiveTextParticle(x + HALF, y, 0, text_dy, text_color, text_life, text, font));

    for (int n = 0; n < rand() % 30 + 30; n++) {
        const float streak_dx = (rand() % 800 - 400) / 100.0f;
        const float streak_dy = (rand() % 800 - 400) / 100.0f;
        const int color = makecol(128 + rand() % 128, 255, 0);
        const int life = 15 + rand() % 15;
        particle_system->add_particle(
            new CSparkParticle(x + HALF, y + HALF, streak_dx, streak_dy, color, life, 3));
    }
}

// How much the drawn square grows on every side: up in the air, shrinking as
// it sinks into a hole.
float CBall::growth() const
{
    if (z < -1)
        return static_cast<double>(z) * 25 / 15;
    if (z <= 1)
        return 0;
    return static_cast<double>(z) * 50 / 15;
}

void CBall::render_cache()
{
    clear_to_color(spr_cache, makecol(255, 0, 255));
    MATRIX m;
    make_sphere_matrix(&m, ftofix(angle_x), ftofix(angle_y), 0);
    const int w = spr_cache->w;
    const int h = spr_cache->h;
    draw_textured_sphere(spr_cache, w / 2, h / 2, w / 2, sprite, &m);
    if (shadow) {
        set_trans_blender(200, 200, 200, 200);
        draw_trans_sprite(spr_cache, shadow, 0, 0);
    }
}

void CBall::draw(BITMAP *bmp, int scroll_x, int scroll_y)
{
    (void)bmp;
    if (!sprite || z < -14.25f)
        return;
    if (!spr_cache) {
        spr_cache = create_bitmap(sprite->w, sprite->h);
        if (!spr_cache)
            raise_error("ERROR: CBall:draw() -> can't create sprite texture render cache (spr_cache) "
                        "(out of memory?)\n");
    }
    render_cache();

    const double t = growth();
    const float sx = static_cast<double>(x) - scroll_x;
    const float sy = static_cast<double>(y) - scroll_y;
    // Below the floor the ball goes behind the floor tiles around the hole.
    const float depth = z < 0 ? 2.0f : 0.25f;
    const float w = sprite->w;
    const float h = sprite->h;
    const float left = sx - t;
    const float top = sy - t;
    const float right = sx + SIZE + t;
    const float bottom = sy + SIZE + t;
    V3D_f corners[4] = {
        {left, top, depth, 0, 0, 0},
        {right, top, depth, w, 0, 0},
        {right, bottom, depth, w, h, 0},
        {left, bottom, depth, 0, h, 0},
    };
    V3D_f *polygon[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
    scene_polygon3d_f(POLYTYPE_ATEX_MASK, spr_cache, 4, polygon);
}
