#pragma once

#include "core/datafile/datafile.h"
#include "core/trace_log.h"
#include "editor/map_editor.h"
#include "frontend/q_menu.h"
#include "game/game_kernel.h"

#include <allegro.h>

#include <string>
#include <vector>

// The menu picture of "gui.dat" while the main menu runs, else null.
extern BITMAP *menu_picture;

// Every front-end menu's draw callback: keeps the menu picture in the menu's
// background.
void paint_menu_background(CQMenu *menu, int phase);

// The player's input settings: section "ROLVI_CONTROLLER" of "rolvi.cfg" in
// the current folder.
void load_player_configuration(CInputController &controller);
void save_player_configuration(CInputController &controller);

// Paths in the front end fit in buffers of this size, ending zero included.
const int MENU_PATH_SIZE = 2048;

// The folder "levels" beside the program, written into `out` (MENU_PATH_SIZE bytes).
char *levels_folder(char *out);

// usprintf into a path buffer of MENU_PATH_SIZE bytes; false, rather than a
// cut path for the game, when the whole text does not fit.
bool format_path(char *out, const char *format, const char *a, const char *b = nullptr);

// The bare names of the plain files (no folders, nothing read-only, hidden or
// system) that match `pattern`, in the order the file system gives them.
std::vector<std::string> list_level_files(const char *pattern);

// The front end: the main menu and its screens, the game they start and a map
// editor of its own.
class CGameMenu {
public:
    CGameMenu();
    ~CGameMenu();

    CGameMenu(const CGameMenu &) = delete;
    CGameMenu &operator=(const CGameMenu &) = delete;

    // Returns when the player has confirmed quitting.
    void do_main_menu();

    // The main menu's screens; they run while the menu data is loaded.
    void do_file_level_selector();
    void do_options_menu();
    void do_about_stuff();

    // What do_main_menu holds while it runs: "gui.dat", the menu picture and
    // the back buffer of every menu.
    void load_menu_data();
    void release_menu_data();

    CGameKernel &get_game_kernel() { return game_kernel; }
    CMapEditor &get_editor() { return editor; }

private:
    // A menu in the front end's style, with one font for all its items.
    void style_menu(CQMenu &menu, const char *font_name, int area_x, int line_spacing);
    bool ask_quit_question();
    void start_game(bool campaign, const char *path);

    BITMAP *menu_back;
    CWDatafile gui_data;
    CMapEditor editor;
    CTraceLog trace_log;
    CGameKernel game_kernel;
};
