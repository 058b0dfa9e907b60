#pragma once

#include "core/trace_log.h"

// The front end. Stand-in until the menus are built: the main menu returns at once.
class CGameMenu {
public:
    CGameMenu();
    ~CGameMenu();

    void do_main_menu();

private:
    CTraceLog trace_log;
};
