/*
 * Runs the main menu loop. Each confirmed item opens its own screen, and control comes back here
 * until Quit is confirmed and answered with Y. The menu data is loaded before the loop and
 * released after it.
 */
#include "frontend/game_menu.h"

namespace {

// The values follow the order in which the items are added below, because do_the_menu returns the
// confirmed item's index.
enum MainMenuItem { START_NEW_GAME, OPTIONS, CREDITS, MAP_EDITOR, QUIT };

} // namespace

void CGameMenu::do_main_menu()
{
    CQMenu menu;
    trace_log.add("CGameMenu::do_main_menu() started");
    load_menu_data();

    style_menu(menu, "MENU_FONT_BIG", 320, 25);
    menu.add_item("Start new game");
    menu.add_item("Options");
    menu.add_item("Credits");
    menu.add_item("Map editor");
    menu.add_item("Quit");

    bool quit = false;
    while (!quit) {
        // Reloaded on every pass, so device changes made in Options steer this menu as well.
        load_player_configuration(menu);
        // Every pass opens the menu on its first item.
        switch (menu.do_the_menu(START_NEW_GAME)) {
        case START_NEW_GAME:
            do_file_level_selector();
            break;
        case OPTIONS:
            do_options_menu();
            break;
        case CREDITS:
            do_about_stuff();
            break;
        case MAP_EDITOR:
            editor.start_map_editor();
            break;
        case QUIT:
            quit = ask_quit_question();
            break;
        }
        // Keys left over from the screen that just closed do not reach the next pass.
        clear_keybuf();
        trace_log.add("+ menu loop");
    }
    release_menu_data();
}

bool CGameMenu::ask_quit_question()
{
    // Every second row of the screen is overdrawn in a dark colour, dimming the menu behind the
    // question.
    for (int y = 0; y < SCREEN_H; y += 2)
        hline(screen, 0, y, SCREEN_W, makecol(0, 0, 20));
    FONT *big = (FONT *)gui_data.get_resource_dat("MENU_FONT_BIG", DAT_FONT);
    // The menu left the text background transparent.
    textout_centre_ex(screen, big, "QUIT GAME? Y/N", SCREEN_W / 2 + 2, SCREEN_H / 2 + 2, makecol(0, 0, 0), -1);
    textout_centre_ex(screen, big, "QUIT GAME? Y/N", SCREEN_W / 2, SCREEN_H / 2, makecol(0, 255, 255), -1);

    // A key pressed before the question was asked is no answer.
    clear_keybuf();
    // Keys that arrive within the 25 ms pause are dropped as well.
    rest(25);
    clear_keybuf();
    // The scan code is in the high byte of readkey's value. Any key but Y counts as no.
    return (readkey() >> 8) == KEY_Y;
}
