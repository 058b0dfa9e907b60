// One run of the editor: set-up, the passes that serve the player's keys and
// mouse, and leaving.
#include "editor/map_editor.h"

#include "core/datafile/datafile.h"
#include "core/raise_error.h"

#include <algorithm>
#include <cstring>

namespace {

// The map's side in pixels; end_of_pass_limits keeps the scroll between 0 and this size minus the
// screen size.
const int MAP_PIXELS = CTileMap::MAP_SIZE * CTileMap::TILE_SIZE;
// Pixels moved per pass for each held arrow key; FAST_SCROLL is used while shift is held.
const int SLOW_SCROLL = 24;
const int FAST_SCROLL = 64;
// The pointer's cell line is redrawn only when the pointer enters another 10-pixel block, for
// example when x goes from 39 to 40.
const int POINTER_BLOCK = 10;

// Bit masks tested against the button state input reports.
const int BUTTON_LEFT = 1;
const int BUTTON_RIGHT = 2;
const int BUTTON_MIDDLE = 4;

}  // namespace

// begin_run and end_run must bracket the passes, because the two bitmaps the view draws into exist
// only between them.
void CMapEditor::start_map_editor()
{
    begin_run();
    while (!run_one_pass()) {
    }
    end_run();
}

// file_path and the view are reset on every run, while draw_grid is not, so the grid setting
// carries over from the previous run.
void CMapEditor::begin_run()
{
    std::strcpy(file_path, "levels");
    trace_log.add("CMapEditor::start_map_editor()");

    double_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!double_buffer)
        raise_error("ERROR: unable to create doble buffer bitmap!\n");
    mouse_cursor = create_bitmap(32, 32);
    if (!mouse_cursor)
        raise_error("ERROR: unable to create mouse cursor!\n");

    clear_bitmap(screen);
    clear_bitmap(mouse_cursor);
    clear_bitmap(double_buffer);
    textout_centre_ex(screen, font, "[Map Editor]-[   Please wait... loading...   ]", SCREEN_W / 2, SCREEN_H / 2,
                      makecol(255, 255, 255), makecol(0, 64, 0));

    char path[PATH_SIZE];
    // The tile set is loaded before the map is cleared and drawn, since drawing the tiles needs
    // it.
    if (map.load_tile_set(resolve_data_path(path, "tileset.dat")))
        raise_error("ERROR! Can't load  \"%s\" file!\n", "tileset.dat");
    map.clear_map();

    scroll_x = 0;
    scroll_y = 0;
    // Tile 0 is what erasing writes, so the first tile offered for placing is 1.
    current_tile = 1;
    current_layer = 0;
    redraw(-1, draw_grid);
    textout_centre_ex(screen, font, "[ Map editor - Press F1 for help ]", SCREEN_W / 2, SCREEN_H / 2,
                      makecol(255, 255, 0), makecol(128, 0, 0));
    update_cursor();
    // The view follows at the first redraw; the status line shows it at once.
    centre_on_start_cell();

    show_only_current_layer = false;
    status_char = ' ';
    last_pointer_block_x = 0;
    last_pointer_block_y = 0;
}

// The wheel is read before the wait, so a wheel turn both ends the wait and is seen by
// run_commands as a change against this starting value. The limits are applied before any redraw,
// so the view is never drawn out of range.
bool CMapEditor::run_one_pass()
{
    draw_status_line();
    int wheel_at_start = input->wheel();
    wait_for_input(wheel_at_start);

    bool leave = false;
    bool changed = run_commands(wheel_at_start, leave);

    end_of_pass_limits();
    // Presses that came in while the commands ran would otherwise pile up.
    input->clear_keys();
    if (leave)
        return true;
    if (changed)
        redraw(show_only_current_layer ? current_layer : -1, draw_grid);
    // Set after the redraw, so the mark appears on the status line at the start of the next pass.
    status_char = show_only_current_layer ? 'X' : ' ';
    return false;
}

void CMapEditor::end_run()
{
    // The pointer must let go of our sprite before that bitmap is destroyed.
    set_mouse_sprite(NULL);
    destroy_bitmap(double_buffer);
    destroy_bitmap(mouse_cursor);
    double_buffer = NULL;
    mouse_cursor = NULL;
    // Frees the tile set loaded in begin_run, so a later run loads it again.
    map.free_tile_set();
}

// Puts the start cell about half a screen from the top-left corner, counted as SCREEN_W/128 and
// SCREEN_H/128 cells. With a 640-wide screen and start_x 3 that gives (3-5)*TILE_SIZE, a negative
// scroll that end_of_pass_limits raises to 0 at the end of the pass.
void CMapEditor::centre_on_start_cell()
{
    scroll_x = (map.start_x - SCREEN_W / 128) * CTileMap::TILE_SIZE;
    scroll_y = (map.start_y - SCREEN_H / 128) * CTileMap::TILE_SIZE;
}

// Shows the scroll position in cells, the tile number, the layer and status_char, which is 'X'
// while only the current layer is shown.
void CMapEditor::draw_status_line()
{
    textprintf_ex(screen, font, 0, 0, makecol(255, 255, 255), makecol(0, 0, 0), "[%03d,%03d]-[%3d]-[L:%2d(%c)]",
                  scroll_x / CTileMap::TILE_SIZE, scroll_y / CTileMap::TILE_SIZE, current_tile, current_layer,
                  status_char);
}

// Records the pointer's block so wait_for_input redraws this line only after the next block
// change.
void CMapEditor::draw_pointer_line()
{
    int cell_x, cell_y;
    pointer_cell(cell_x, cell_y);
    scare_mouse();
    textprintf_ex(screen, font, 0, text_height(font), makecol(128, 255, 128), makecol(0, 0, 0), "[%03d,%03d]",
                  cell_x, cell_y);
    unscare_mouse();
    last_pointer_block_x = input->pointer_x() / POINTER_BLOCK;
    last_pointer_block_y = input->pointer_y() / POINTER_BLOCK;
}

// Returns on a waiting key, any pressed button or a wheel change. A key pressed while the pointer
// line is drawn also ends the wait.
void CMapEditor::wait_for_input(int wheel_at_start)
{
    for (;;) {
        if (input->key_waiting() || input->buttons() != 0 || input->wheel() != wheel_at_start)
            return;
        input->poll();
        if (input->pointer_x() / POINTER_BLOCK != last_pointer_block_x ||
            input->pointer_y() / POINTER_BLOCK != last_pointer_block_y) {
            draw_pointer_line();
            if (input->key_waiting())
                return;
        }
        // Nothing happens until the player acts: sleep instead of spinning.
        rest(1);
    }
}

void CMapEditor::pointer_cell(int &x, int &y)
{
    // Pixel position on screen plus scroll, divided by the tile size, gives the map cell under the
    // pointer.
    x = (scroll_x + input->pointer_x()) / CTileMap::TILE_SIZE;
    y = (scroll_y + input->pointer_y()) / CTileMap::TILE_SIZE;
}

void CMapEditor::place_tile()
{
    int x, y;
    pointer_cell(x, y);
    // Prize tiles always go on layer 1, whatever layer is selected.
    int layer = map.tile_types[current_tile].is_a_prize ? 1 : current_layer;
    map.set_tile(x, y, layer, current_tile);
}

void CMapEditor::erase_tile()
{
    int x, y;
    pointer_cell(x, y);
    // Only the selected layer is cleared, so a prize on layer 1 can be erased only while layer 1
    // is selected.
    map.set_tile(x, y, current_layer, 0);
}

void CMapEditor::set_start_cell()
{
    int x, y;
    pointer_cell(x, y);
    int last = CTileMap::MAP_SIZE - 1;
    // Clamped so the stored start cell is always a cell of the map, even with the pointer past its
    // edge.
    map.start_x = std::clamp(x, 0, last);
    map.start_y = std::clamp(y, 0, last);
}

bool CMapEditor::confirm_exit()
{
    return alert("Exit map editor", "Are you sure?", NULL, "Yes", "No", 'y', 'n') == 1;
}

// Opposite keys held together cancel each other out but still report a move, which costs one
// redraw.
bool CMapEditor::scroll_commands()
{
    int step = input->shift_held() ? FAST_SCROLL : SLOW_SCROLL;
    bool moved = false;
    if (input->key_down(KEY_LEFT)) {
        scroll_x -= step;
        moved = true;
    }
    if (input->key_down(KEY_RIGHT)) {
        scroll_x += step;
        moved = true;
    }
    if (input->key_down(KEY_UP)) {
        scroll_y -= step;
        moved = true;
    }
    if (input->key_down(KEY_DOWN)) {
        scroll_y += step;
        moved = true;
    }
    return moved;
}

// Every command is checked on each pass, so several can run in one pass. The pointer sprite is
// dropped before each command that leaves the view and put back with update_cursor afterwards. The
// return value asks for a redraw.
bool CMapEditor::run_commands(int wheel_at_start, bool &leave)
{
    bool changed = false;
    if ((input->buttons() & BUTTON_LEFT) || input->key_down(KEY_ENTER)) {
        place_tile();
        // Only mouse buttons are waited on; a held ENTER, DEL or SPACE repeats the command on
        // every pass.
        input->wait_for_buttons_released();
        changed = true;
    }
    if ((input->buttons() & BUTTON_RIGHT) || input->key_down(KEY_DEL)) {
        erase_tile();
        input->wait_for_buttons_released();
        changed = true;
    }
    if ((input->buttons() & BUTTON_MIDDLE) || input->key_down(KEY_SPACE)) {
        set_start_cell();
        input->wait_for_buttons_released();
        changed = true;
    }
    if (scroll_commands())
        changed = true;
    // However many notches the wheel turned, the tile moves by a single step per pass.
    if (input->key_down(KEY_X) || input->wheel() > wheel_at_start) {
        current_tile = (current_tile + 1) % CTileMap::TILE_TYPES;
        update_cursor();
    }
    if (input->key_down(KEY_Z) || input->wheel() < wheel_at_start) {
        // TILE_TYPES is added before the remainder, so tile 0 steps back to TILE_TYPES-1 instead
        // of a negative number.
        current_tile = (current_tile + CTileMap::TILE_TYPES - 1) % CTileMap::TILE_TYPES;
        update_cursor();
    }
    if (input->key_down(KEY_ESC)) {
        set_mouse_sprite(NULL);
        if (confirm_exit())
            leave = true;
        update_cursor();
    }
    if (input->key_down(KEY_I)) {
        set_mouse_sprite(NULL);
        show_tile_info();
        update_cursor();
        changed = true;
    }
    if (input->key_down(KEY_B)) {
        set_mouse_sprite(NULL);
        pick_background();
        update_cursor();
        changed = true;
    }
    if (input->key_down(KEY_M)) {
        set_mouse_sprite(NULL);
        pick_music();
        update_cursor();
        changed = true;
    }
    if (input->key_down(KEY_C)) {
        set_mouse_sprite(NULL);
        if (clear_with_question())
            changed = true;
        update_cursor();
    }
    if (input->key_down(KEY_S)) {
        set_mouse_sprite(NULL);
        // Saving leaves the map as it is, so no redraw is asked for.
        save_with_selector();
        update_cursor();
    }
    if (input->key_down(KEY_L)) {
        set_mouse_sprite(NULL);
        if (load_with_selector())
            changed = true;
        update_cursor();
    }
    if (input->key_down(KEY_D)) {
        set_mouse_sprite(NULL);
        if (dump_with_question())
            changed = true;
        update_cursor();
    }
    if (input->key_down(KEY_G)) {
        draw_grid = !draw_grid;
        changed = true;
    }
    if (input->key_down(KEY_F)) {
        centre_on_start_cell();
        changed = true;
    }
    if (input->key_down(KEY_F1)) {
        set_mouse_sprite(NULL);
        show_help();
        update_cursor();
        changed = true;
    }
    if (input->key_down(KEY_V)) {
        show_only_current_layer = !show_only_current_layer;
        changed = true;
    }
    if (input->key_down(KEY_PLUS_PAD) || input->key_down(KEY_EQUALS)) {
        // The layer may step out of 0..1 here; end_of_pass_limits wraps it before it is used to
        // draw.
        current_layer++;
        changed = true;
    }
    if (input->key_down(KEY_MINUS_PAD) || input->key_down(KEY_MINUS)) {
        current_layer--;
        changed = true;
    }
    if (input->key_down(KEY_P)) {
        set_mouse_sprite(NULL);
        edit_properties();
        update_cursor();
        changed = true;
    }
    return changed;
}

// The layer wraps, so -1 becomes 1 and 2 becomes 0. The scroll limits are applied low first, then
// high, so the upper limit wins if the map is narrower than the screen.
void CMapEditor::end_of_pass_limits()
{
    if (current_layer < 0)
        current_layer = 1;
    else if (current_layer > 1)
        current_layer = 0;

    if (scroll_x < 0)
        scroll_x = 0;
    if (scroll_y < 0)
        scroll_y = 0;
    if (scroll_x > MAP_PIXELS - SCREEN_W)
        scroll_x = MAP_PIXELS - SCREEN_W;
    if (scroll_y > MAP_PIXELS - SCREEN_H)
        scroll_y = MAP_PIXELS - SCREEN_H;
}
