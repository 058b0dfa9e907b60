/*
 * Runs the options menu, where the player turns each input device on or off and opens its setup
 * screen. Each pass rebuilds the items from the ball's controller, shows the menu, acts on the
 * confirmed item and saves the controller's configuration. This repeats until Return is confirmed.
 * The menu and the ball's controller are each loaded from the player's saved configuration.
 */
#include "frontend/game_menu.h"

namespace {

// The values follow the order in which add_option_items adds the items, because do_the_menu
// returns an index.
enum OptionsItem {
    KEYBOARD_SWITCH,
    KEYBOARD_SETUP,
    MOUSE_SWITCH,
    MOUSE_SETUP,
    JOYSTICK_SWITCH,
    JOYSTICK_SETUP,
    RETURN,
};

// Rebuilds the list from scratch so that the ON/OFF labels show the controller's current switches.
void add_option_items(CQMenu &menu, const CInputController &ball_controller)
{
    menu.clear_items();
    menu.add_item(ball_controller.use_keyboard ? "Keyboard is ON" : "Keyboard is OFF");
    menu.add_item("Configure Keyboard");
    menu.add_item(ball_controller.use_mouse ? "Mouse is ON" : "Mouse is OFF");
    menu.add_item("Configure Mouse");
    menu.add_item(ball_controller.use_joystick ? "Joystick is ON" : "Joystick is OFF");
    menu.add_item("Configure Joystick");
    menu.add_item("< Return >");
}

} // namespace

void CGameMenu::do_options_menu()
{
    CQMenu menu;
    trace_log.add("CGameMenu::do_options_menu() started\n");
    CInputController &ball_controller = game_kernel.ball.controller;
    // What the file holds, not an unsaved state, is shown and saved.
    load_player_configuration(menu);
    load_player_configuration(ball_controller);

    style_menu(menu, "MENU_FONT_MEDIUM", SCREEN_W / 2, 5);
    // Each pass reopens the menu on the item confirmed last, so repeated toggling stays on one
    // row.
    int last_confirmed = KEYBOARD_SWITCH;
    do {
        add_option_items(menu, ball_controller);
        // The menu follows what the pass before saved.
        load_player_configuration(menu);
        last_confirmed = menu.do_the_menu(last_confirmed);

        FONT *small = nullptr;
        int setup_colour = makecol(0, 255, 255);
        // Only the setup screens need the small font. They are drawn over the menu picture, which
        // is first copied to the screen.
        if (last_confirmed == KEYBOARD_SETUP || last_confirmed == MOUSE_SETUP || last_confirmed == JOYSTICK_SETUP) {
            small = (FONT *)gui_data.get_resource_dat("MENU_FONT_SMALL", DAT_FONT);
            blit(menu_picture, screen, 0, 0, 0, 0, menu_picture->w, menu_picture->h);
        }
        switch (last_confirmed) {
        case KEYBOARD_SWITCH:
            // A switch only flips the flag; it takes effect through the save below and the reload
            // on the next pass.
            ball_controller.use_keyboard = !ball_controller.use_keyboard;
            break;
        case KEYBOARD_SETUP:
            ball_controller.setup_keyboard_screen(small, setup_colour);
            break;
        case MOUSE_SWITCH:
            ball_controller.use_mouse = !ball_controller.use_mouse;
            break;
        case MOUSE_SETUP:
            ball_controller.setup_mouse_screen(small, setup_colour);
            break;
        case JOYSTICK_SWITCH:
            ball_controller.use_joystick = !ball_controller.use_joystick;
            break;
        case JOYSTICK_SETUP:
            ball_controller.setup_joystick_screen(small, setup_colour);
            break;
        }
        // Saved on every pass, Return included. A pass that changed nothing writes the same values
        // again.
        save_player_configuration(ball_controller);
    } while (last_confirmed != RETURN);
}
