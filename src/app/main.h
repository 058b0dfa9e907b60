#pragma once

#include "core/trace_log.h"
#include "editor/map_editor.h"
#include "frontend/game_menu.h"

// The application object: the front end and a map editor of its own, of which
// one run starts exactly one.
class CMain {
public:
    CMain();
    ~CMain();

    void start(bool map_editor);

private:
    CTraceLog trace_log;
    CGameMenu game_menu;
    CMapEditor editor;
};
