#pragma once

#include "core/input_controller.h"
#include "core/sound_player.h"

#include <allegro.h>

class CTileMap;
class CTileType;
class CParticleSystem;

// The player's ball: where it is, how fast it goes, how its texture is turned,
// and the lives and score of the game. The kernel and the front end read and
// write the fields directly.
class CBall {
public:
    // Results of update_physics.
    static constexpr int GO_ON = 0;
    static constexpr int LOST = 1;
    static constexpr int ON_EXIT = 2;

    // The ball's square in world pixels, whatever the size of its texture.
    static constexpr int SIZE = 50;

    CBall();
    ~CBall();

    CBall(const CBall &) = delete;
    CBall &operator=(const CBall &) = delete;

    // One logic tick: input, floor, walls, move, pick-up. GO_ON, LOST or ON_EXIT.
    int update_physics();

    // Renders the ball into its cache and queues it into the 3D scene that the
    // caller started; (scroll_x, scroll_y) is the world position of the
    // target's top-left corner. The target itself is not drawn on.
    void draw(BITMAP *bmp, int scroll_x, int scroll_y);

    float x, y;
    float z;
    float dx, dy, dz;
    // The texture ends up in the 3D scene through the library's texture
    // mapper, which reads only power-of-two sizes right: 64 x 64 suits.
    BITMAP *sprite;
    BITMAP *shadow;  // drawn translucently over the rendered sphere
    BITMAP *spr_cache;
    float angle_x, angle_y;
    int lives;
    int score;
    CTileMap *map;
    CParticleSystem *particle_system;
    CInputController controller;
    CSoundPlayer sound_player;

private:
    void turn_texture();
    void steer();
    bool floor_step();
    void apply_floor_tile(CTileType &floor);
    void limit_and_slow_down();
    void bounce_off_walls(float &new_x, float &new_y);
    void make_sparks(float px, float py);
    void commit(float new_x, float new_y);
    void pick_up();
    void make_pick_up_particles(int prize_score);
    float growth() const;
    void render_cache();
};
