#pragma once

#include "core/trace_log.h"

// The built-in level editor. Stand-in until the editor is built: it returns at once.
class CMapEditor {
public:
    CMapEditor();
    ~CMapEditor();

    void start_map_editor();

private:
    CTraceLog trace_log;
};
