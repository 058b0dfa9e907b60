// The editor object, its map view, its mouse pointer and its help page.
#include "editor/map_editor.h"

#include <cstring>

namespace {

const int CURSOR_SIZE = 32;

const char *const HELP_KEY_LINES[] = {
    "Arrow keys: scroll the map; press SHIFT+Arrow keys for faster scroll.",
    "Left mouse button or ENTER: set pointed tile to current selected tile type.",
    "Right mouse button or DELETE: delete tile on that area.",
    "Middle mouse button or SPACE: set start position for player.",
    "Z,X or mouse wheel: select tile type to use. (Mouse cursor will reflect changes)",
    "F: find player start position.",
    "G: toggle drawing of grid.",
    "C: clear current map.",
    "P: set map properties (TIME, etc)",
    "S: save current map to a file.",
    "L: load map from a file.",
    "V: toggle 'show only current layer'",
    "D: dump tile set configuration to text file \"TILE_SET_CFG.TXT\"",
    "I: show information about current selected tile",
    "B: select background image for this level.",
    "M: select background music for this level.",
    "PLUS (+) and MINUS (-): change current layer in edition",
    "ESC: exit map editor.",
    "F1: show this help",
};

}  // namespace

// Starts at tile 1 on layer 0 with the grid on. double_buffer and mouse_cursor stay null here and
// must be set before redraw or update_cursor is called.
CMapEditor::CMapEditor()
{
    trace_log.add("CMapEditor::CMapEditor()");
    scroll_x = 0;
    scroll_y = 0;
    current_tile = 1;
    current_layer = 0;
    double_buffer = NULL;
    mouse_cursor = NULL;
    text_color = 0;
    text_y = 0;
    draw_grid = true;

    // Default folder for level files.
    std::strcpy(file_path, "levels");
    show_only_current_layer = false;
    status_char = ' ';
    last_pointer_block_x = 0;
    last_pointer_block_y = 0;
    // input points at the member library_input unless set_input provides another source.
    input = &library_input;
}

CMapEditor::~CMapEditor()
{
    trace_log.add("CMapEditor::~CMapEditor()");
}

void CMapEditor::set_input(CEditorInput *scripted)
{
    // Null returns the editor to the library's own input.
    input = scripted ? scripted : &library_input;
}

void CMapEditor::redraw(int layer, bool grid)
{
    clear_bitmap(double_buffer);
    clear_scene(double_buffer);
    // A layer of 0 or more draws only that layer. A negative layer draws layer 0 and then layer 1,
    // so layer 1 ends up on top.
    if (layer >= 0) {
        map.draw_map(double_buffer, scroll_x, scroll_y, SCREEN_W, SCREEN_H, layer, grid);
    } else {
        map.draw_map(double_buffer, scroll_x, scroll_y, SCREEN_W, SCREEN_H, 0, grid);
        map.draw_map(double_buffer, scroll_x, scroll_y, SCREEN_W, SCREEN_H, 1, grid);
    }
    render_scene();

    // The pointer is hidden during the blit so it is neither overwritten nor copied into the
    // picture.
    scare_mouse();
    blit(double_buffer, screen, 0, 0, 0, 0, double_buffer->w, double_buffer->h);
    unscare_mouse();
}

void CMapEditor::update_cursor()
{
    // current_tile indexes map.tile_types, and mouse_cursor must be at least 32 by 32 pixels.
    BITMAP *sprite = map.tile_types[current_tile].sprite;
    if (sprite) {
        // A plain copy keeps the sprite's mask colour, so it stays see-through
        // in the pointer.
        stretch_blit(sprite, mouse_cursor, 0, 0, sprite->w, sprite->h, 0, 0, CURSOR_SIZE, CURSOR_SIZE);
    } else {
        // Magenta is the library's mask colour in true-colour modes, so the pointer's background
        // stays see-through. Tile 0 shows "CLS" in blue; other tiles without a sprite show their
        // number in red.
        clear_to_color(mouse_cursor, makecol(255, 0, 255));
        if (current_tile == 0)
            textout_ex(mouse_cursor, font, "CLS", 0, 0, makecol(128, 128, 255), -1);
        else
            textprintf_ex(mouse_cursor, font, 0, 0, makecol(255, 0, 0), -1, "%d", current_tile);
    }
    set_mouse_sprite(mouse_cursor);
    show_mouse(screen);
}

void CMapEditor::start_text_page(int colour)
{
    text_y = 0;
    text_color = colour;
    clear_bitmap(screen);
}

void CMapEditor::print_line(const char *text)
{
    textout_ex(screen, font, text, 0, text_y, text_color, -1);
    // Each line moves the next one down by one font height. Nothing wraps, and lines past the
    // bottom edge are not seen.
    text_y += text_height(font);
}

void CMapEditor::show_help()
{
    scare_mouse();
    start_text_page(makecol(255, 255, 0));

    print_line("Map Editor - Help");
    print_line("-----------------");
    print_line("");
    print_line("");

    text_color = makecol(255, 255, 255);
    print_line("Reference:");
    print_line("----------");
    print_line("");
    print_line("");
    // Each of the 19 key lines is followed by a blank line, so the page runs to 48 lines in all.
    for (const char *line : HELP_KEY_LINES) {
        print_line(line);
        print_line("");
    }
    print_line("");

    text_color = makecol(128, 128, 128);
    print_line("-- Press any key to continue --");

    // The pointer is shown again before the wait, so it is visible while the help page is up.
    unscare_mouse();
    // Clearing first stops the key that opened the page, such as F1, from closing it at once.
    input->clear_keys();
    input->read_key();
}
