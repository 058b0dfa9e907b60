#include "frontend/game_menu.h"

CGameMenu::CGameMenu()
{
    trace_log.add("CGameMenu::CGameMenu()");
}

CGameMenu::~CGameMenu()
{
    trace_log.add("CGameMenu::~CGameMenu()");
}

void CGameMenu::do_main_menu()
{
    trace_log.add("CGameMenu::do_main_menu()");
}
