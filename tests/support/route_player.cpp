/*
 * Plays a level with a real ball steered by a scripted driver in place of a keyboard. Each tick,
 * CRouteDriver turns the ball's position and speed into direction bits, and CScriptedKeys answers
 * the ball's key queries from those bits through the controller's default keys. play_route then
 * advances the clock and the ball, records the bits and the cells, and stops at time-up, a lost
 * ball or a won exit. The scripted keys are the input devices only for the length of the play.
 */
#include "support/route_player.h"

#include "core/input_controller.h"
#include "game/ball.h"
#include "game/tile_map.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace {

// Holds the direction keys that the driver asks for, in place of a keyboard.
class CScriptedKeys : public CInputDevices {
public:
    explicit CScriptedKeys(const CInputController &controller) : controller(controller) {}

    void poll_keyboard_if_needed() override {}
    // A key counts as down when a held bit's slot has this scancode as its key; slot order follows
    // the bits array.
    bool key_down(int scancode) override
    {
        const int bits[] = {CTRL_UP, CTRL_DOWN, CTRL_LEFT, CTRL_RIGHT};
        for (int slot = 0; slot < 4; ++slot)
            if ((held & bits[slot]) && controller.get_key(slot) == scancode)
                return true;
        return false;
    }

    int held = 0;

private:
    const CInputController &controller;
};

// Steers the ball's middle from point to point. On each axis it asks for the
// speed from which the ball can still brake to the point (capped by the
// point's speed) and presses toward it.
class CRouteDriver {
public:
    static constexpr double REACHED = 14;   // pixels from the point on each axis
    static constexpr double BRAKING = 0.5;  // pixels per tick per tick it counts on
    static constexpr double SLACK = 0.3;    // speed difference it lets pass

    explicit CRouteDriver(const std::vector<CRoutePoint> &route) : route(route) {}

    int input_bits(const CBall &ball)
    {
        const double middle_x = ball.x + CBall::SIZE / 2;
        const double middle_y = ball.y + CBall::SIZE / 2;
        // Skips every point already within REACHED on both axes, so several points can be passed
        // in one tick, and next never goes back.
        while (next < route.size() && std::fabs(route[next].x - middle_x) < REACHED &&
               std::fabs(route[next].y - middle_y) < REACHED)
            ++next;
        // Past the last point, it asks for zero speed on both axes, so the ball brakes to a stop.
        if (next == route.size())
            return axis_bits(0, ball.dx, 0, CTRL_LEFT, CTRL_RIGHT) | axis_bits(0, ball.dy, 0, CTRL_UP, CTRL_DOWN);
        const CRoutePoint &target = route[next];
        return axis_bits(target.x - middle_x, ball.dx, target.max_speed, CTRL_LEFT, CTRL_RIGHT) |
               axis_bits(target.y - middle_y, ball.dy, target.max_speed, CTRL_UP, CTRL_DOWN);
    }

    size_t points_reached() const { return next; }

private:
    static int axis_bits(double distance, double speed, double max_speed, int minus_bit, int plus_bit)
    {
        // The fastest speed that still brakes in time, for example 36 pixels away gives
        // sqrt(2*0.5*36) = 6, capped to 4 by a max_speed of 4. A speed of 3.5 is below 4 - 0.3, so
        // the plus key is pressed.
        double wanted = std::min(max_speed, std::sqrt(2 * BRAKING * std::fabs(distance)));
        if (distance < 0)
            wanted = -wanted;
        if (speed < wanted - SLACK)
            return plus_bit;
        if (speed > wanted + SLACK)
            return minus_bit;
        return 0;
    }

    const std::vector<CRoutePoint> &route;
    size_t next = 0;
};

int cell_of_middle(float coordinate)
{
    return (static_cast<int>(coordinate) + CBall::SIZE / 2) / CTileMap::TILE_SIZE;
}

}  // namespace

CRoutePlay play_route(CTileMap &map, const std::vector<CRoutePoint> &route)
{
    std::unique_ptr<CBall> ball(new CBall);
    CScriptedKeys keys(ball->controller);
    set_input_devices(&keys);
    ball->controller.set_use_mouse(false);
    ball->controller.set_use_joystick(false);
    ball->controller.set_use_keyboard(true);
    ball->controller.set_default_keys();

    // Placed as the game places it when it loads a level.
    ball->map = &map;
    ball->particle_system = nullptr;
    ball->x = map.start_x * CTileMap::TILE_SIZE + 7;
    ball->y = map.start_y * CTileMap::TILE_SIZE + 7;
    ball->z = 1;
    ball->dx = ball->dy = ball->dz = 0;
    ball->score = 0;
    map.ticks_per_second = 30;

    CRouteDriver driver(route);
    CRoutePlay play;
    std::ostringstream where;
    // The whole level time plus 2 seconds, at one tick more per second than the rate: 1:30 at 30
    // gives 92 * 31 = 2852 ticks.
    const int most_ticks = (map.time_minutes * 60 + map.time_seconds + 2) * (map.ticks_per_second + 1);
    for (int tick = 0; tick < most_ticks; ++tick) {
        keys.held = driver.input_bits(*ball);
        play.track.push_back(keys.held);
        map.update_time();
        const int result = ball->update_physics();
        // Read after update_time, so time-up is caught in the same tick.
        const int left = map.time_minutes * 60 + map.time_seconds;
        play.cells_visited.insert({cell_of_middle(ball->x), cell_of_middle(ball->y)});
        where.str("");
        where << "tick " << tick << ", point " << driver.points_reached() << " of " << route.size()
              << ", ball at map cell (" << cell_of_middle(ball->x) << ", " << cell_of_middle(ball->y)
              << "), keys left " << map.indispensable_left << ", clock " << map.time_minutes << ":"
              << map.time_seconds;
        // Time-up is checked before loss and exit, so a ball that reaches the exit on the last
        // tick does not win.
        if (left <= 0) {
            play.story = "time up at " + where.str();
            break;
        }
        if (result == CBall::LOST) {
            play.story = "ball lost at " + where.str();
            break;
        }
        // The exit counts only once no indispensable tile is left; before that, the play goes on.
        if (result == CBall::ON_EXIT && map.indispensable_left == 0) {
            play.won = true;
            play.seconds_left = left;
            play.story = "won at " + where.str();
            break;
        }
    }
    // keys is local, so the input devices must not keep pointing at it after the return.
    set_input_devices(nullptr);
    // No end was hit, so the loop ran out of ticks.
    if (play.story.empty())
        play.story = "still rolling at " + where.str();
    play.score = ball->score;
    return play;
}

std::string track_text(const std::vector<int> &track)
{
    std::ostringstream text;
    // Run-length coding, for example {5, 5, 0} gives "2*5\n1*0\n".
    for (size_t i = 0; i < track.size();) {
        size_t run = 1;
        while (i + run < track.size() && track[i + run] == track[i])
            ++run;
        text << run << "*" << track[i] << "\n";
        i += run;
    }
    return text.str();
}
