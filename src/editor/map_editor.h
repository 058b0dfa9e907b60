#pragma once

#include "core/trace_log.h"
#include "editor/editor_input.h"
#include "game/backgrounds.h"
#include "game/tile_map.h"

#include <allegro.h>

// The built-in level editor: a scrolling view of its own two-layer map, edited
// tile by tile with the mouse and keys, with level properties, background and
// music choice, level files and the tile set's description written out.
// Only the grid switch and the background cache last from one run to the next.
class CMapEditor {
public:
    static const int PATH_SIZE = 2048;

    CMapEditor();
    ~CMapEditor();

    CMapEditor(const CMapEditor &) = delete;
    CMapEditor &operator=(const CMapEditor &) = delete;

    // One run of the editor, until the player confirms leaving it.
    void start_map_editor();

    // The view. Only while a run holds the two bitmaps.
    // layer 0 or 1 draws that layer alone, -1 both.
    void redraw(int layer, bool grid);
    void update_cursor();
    // Clears the screen for a page of text lines starting at its top.
    void start_text_page(int colour);
    void print_line(const char *text);
    void show_help();

    // The steps of start_map_editor, so that a run can be driven pass by pass.
    void begin_run();
    // One pass: status line, wait for input, the commands. True once the player
    // has confirmed leaving.
    bool run_one_pass();
    void end_run();

    // The work behind the dialogs.
    // True when both texts give a time the level file can hold; then it is set.
    bool set_time_limit(const char *minutes_text, const char *seconds_text);
    // True on failure.
    bool save_level(const char *path);
    // True on failure; a map that failed to load is left empty.
    bool load_level(const char *path);
    void centre_on_start_cell();
    // True when the file cannot be written.
    bool dump_tile_set(const char *file);
    // The background or music number after one key of a picker, wrapped to 0..255.
    static int picker_step(int number, int scancode);

    // NULL puts the library's keyboard and mouse back.
    void set_input(CEditorInput *scripted);

    int scroll_x;
    int scroll_y;
    int current_tile;
    int current_layer;
    bool draw_grid;
    CTileMap map;
    CBackgrounds backgrounds;
    BITMAP *double_buffer;
    BITMAP *mouse_cursor;
    int text_y;
    int text_color;
    CTraceLog trace_log;

    // State of the current run.
    char file_path[PATH_SIZE];
    bool show_only_current_layer;
    char status_char;
    int last_pointer_block_x;
    int last_pointer_block_y;

private:
    void draw_status_line();
    void draw_pointer_line();
    void wait_for_input(int wheel_at_start);
    bool run_commands(int wheel_at_start, bool &leave);
    bool scroll_commands();
    bool layer_commands();
    void end_of_pass_limits();
    void pointer_cell(int &x, int &y);
    void place_tile();
    void erase_tile();
    void set_start_cell();
    bool confirm_exit();

    // Commands that leave the map view for a while.
    void edit_properties();
    void show_tile_info();
    void pick_background();
    void pick_music();
    bool clear_with_question();
    void save_with_selector();
    bool load_with_selector();
    bool dump_with_question();

    CEditorInput library_input;
    CEditorInput *input;
};
