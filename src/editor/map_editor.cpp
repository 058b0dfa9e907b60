#include "editor/map_editor.h"

CMapEditor::CMapEditor()
{
    trace_log.add("CMapEditor::CMapEditor()");
}

CMapEditor::~CMapEditor()
{
    trace_log.add("CMapEditor::~CMapEditor()");
}

void CMapEditor::start_map_editor()
{
    trace_log.add("CMapEditor::start_map_editor()");
}
