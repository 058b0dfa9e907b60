/*
 * Clears the screen, then runs either the map editor or the main menu until it returns, writing
 * construction, destruction and the chosen path to the trace log.
 */
#include "app/main.h"

#include <allegro.h>

CMain::CMain()
{
    trace_log.add("CMain()::CMain()");
}

CMain::~CMain()
{
    trace_log.add("CMain()::~CMain()");
}

void CMain::start(bool map_editor)
{
    trace_log.add("CMain()::start()");
    clear_bitmap(screen);
    if (map_editor) {
        trace_log.add("CMain::start()\n\tStarting map editor");
        editor.start_map_editor();
    } else {
        trace_log.add("CMain::start()\n\tStarting main menu");
        game_menu.do_main_menu();
    }
}
