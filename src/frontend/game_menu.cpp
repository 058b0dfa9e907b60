/*
 * Loads and saves the player's controller settings through the config file, and holds the main
 * menu's data while the menu runs. load_menu_data reads "gui.dat", points the global menu_picture
 * into it and makes the shared back buffer. style_menu wires every menu to that buffer and to
 * paint_menu_background, which reads menu_picture. release_menu_data undoes both, so menus may be
 * styled and drawn only between the two calls.
 */
#include "frontend/game_menu.h"

#include "core/config/config_text.h"
#include "core/raise_error.h"

#include <cstring>

// Points into gui_data rather than owning a bitmap, so it must be nulled whenever that data is
// unloaded.
BITMAP *menu_picture = nullptr;

namespace {

const char CONFIG_FILE[] = "rolvi.cfg";
const char CONFIG_SECTION[] = "ROLVI_CONTROLLER";

} // namespace

void load_player_configuration(CInputController &controller)
{
    // The config file is selected before the controller reads its section, so the settings come
    // from "rolvi.cfg".
    use_config_file(CONFIG_FILE);
    controller.load_configuration(CONFIG_SECTION);
}

void save_player_configuration(CInputController &controller)
{
    // On disk at once, so that a game killed right after keeps the choice; a
    // failed write keeps the old file, and the game goes on.
    int error = edit_config_file(CONFIG_FILE, [&controller] { controller.save_configuration(CONFIG_SECTION); });
    // The error is an errno-style code, which is why strerror can turn it into text for the log.
    if (error != 0)
        CTraceLog().add("save_player_configuration(): can't save %s: %s", CONFIG_FILE, std::strerror(error));
}

void paint_menu_background(CQMenu *menu, int phase)
{
    BITMAP *background = menu->get_background();
    // Only phase 0 repaints, so a callback run in any other phase leaves the background as it was.
    if (!background || phase != 0)
        return;
    // Without a menu picture the background is cleared instead, so old content never shows
    // through.
    if (menu_picture)
        blit(menu_picture, background, 0, 0, 0, 0, menu_picture->w, menu_picture->h);
    else
        clear_bitmap(background);
}

CGameMenu::CGameMenu() : menu_back(nullptr)
{
    trace_log.add("CGameMenu::CGameMenu()");
}

CGameMenu::~CGameMenu()
{
    trace_log.add("CGameMenu::~CGameMenu()");
}

void CGameMenu::load_menu_data()
{
    clear_bitmap(screen);
    textout_centre_ex(screen, font, "[ Please wait... loading menu... ]", SCREEN_W / 2, SCREEN_H / 2,
                      makecol(255, 255, 255), makecol(0, 0, 64));

    trace_log.add("- loading gui.dat");
    char path[MENU_PATH_SIZE];
    gui_data.load_datafile(resolve_data_path(path, "gui.dat"));
    trace_log.add("+ gui.dat loaded");
    // Null when the datafile has no such bitmap; paint_menu_background then falls back to a
    // cleared background.
    menu_picture = (BITMAP *)gui_data.get_resource_dat("MENU_BMP_BACKGROUND", DAT_BITMAP);

    menu_back = create_bitmap(SCREEN_W, SCREEN_H);
    if (!menu_back)
        raise_error("do_main_menu()\nERROR: can't create menu_back bitmap!");
    clear_bitmap(menu_back);
}

void CGameMenu::release_menu_data()
{
    destroy_bitmap(menu_back);
    menu_back = nullptr;
    gui_data.unload_all();
    // Nulled together with the unload, because the picture lived inside the unloaded datafile.
    menu_picture = nullptr;
}

// Selected and normal items share one font and differ only in colour; a normal background of -1
// draws the text without a box. The item area always starts 100 pixels down.
void CGameMenu::style_menu(CQMenu &menu, const char *font_name, int area_x, int line_spacing)
{
    menu.set_destination(screen);
    menu.set_background(menu_back);
    menu.set_callback(paint_menu_background);
    menu.alignment = QMENU_ALIGN_CENTRE;
    FONT *menu_font = (FONT *)gui_data.get_resource_dat(font_name, DAT_FONT);
    menu.set_font_selected(menu_font);
    menu.set_font_normal(menu_font);
    menu.set_fg_selected(makecol(255, 255, 255));
    menu.set_bg_selected(makecol(0, 0, 200));
    menu.set_fg_normal(makecol(128, 128, 128));
    menu.set_bg_normal(-1);
    menu.set_area(area_x, 100, SCREEN_W, SCREEN_H);
    menu.spacing = line_spacing;
}
