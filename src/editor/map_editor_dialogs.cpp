// The commands that leave the map view for a while: level properties, tile
// information, background and music pickers, clear, save, load and the tile
// set dump. Each returns to the command chain when it is done.
#include "editor/map_editor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The name is relative, so the file is written in the process's current folder; the dump question
// and its success alert spell the same name out, so changing it means changing those texts too.
const char DUMP_FILE[] = "TILE_SET_CFG.TXT";
// Handed to the background cache together with the current number on every pass of the picker.
const char BACKGROUND_FILE[] = "backgr.dat";
// Background and music numbers run from 0 to 255; picker_step wraps at both ends.
const int PICKER_NUMBERS = 256;
// Room for the longest edit field in the widest characters of the text encoding.
const int TIME_TEXT_SIZE = 64;

// Copied before each use, because the two edit fields get their text buffers set per call. Each
// edit field's d1 is its maximum length in characters: 3 for minutes and 2 for seconds. The D_EXIT
// flag makes OK close the dialog, and the all-NULL row ends the list.
const DIALOG PROPERTIES_TEMPLATE[] = {
    {d_box_proc, 0, 0, 216, 104, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL},
    {d_text_proc, 8, 8, 144, 8, 0, 0, 0, 0, 0, 0, (void *)"Set map properties", NULL, NULL},
    {d_text_proc, 8, 24, 40, 16, 0, 0, 0, 0, 0, 0, (void *)"Time to complete the map:", NULL, NULL},
    {d_text_proc, 8, 40, 56, 16, 0, 0, 0, 0, 0, 0, (void *)"Minutes:", NULL, NULL},
    {d_text_proc, 8, 56, 56, 16, 0, 0, 0, 0, 0, 0, (void *)"Seconds:", NULL, NULL},
    {d_edit_proc, 88, 40, 56, 16, 0, 0, 0, 0, 3, 0, NULL, NULL, NULL},
    {d_edit_proc, 88, 56, 56, 16, 0, 0, 0, 0, 2, 0, NULL, NULL, NULL},
    {d_button_proc, 8, 72, 200, 24, 0, 0, 0, D_EXIT, 0, 0, (void *)"OK", NULL, NULL},
    {NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL},
};
// The count includes the closing NULL row, so the copy in edit_properties carries the end marker
// popup_dialog needs.
const int PROPERTIES_ENTRIES = sizeof(PROPERTIES_TEMPLATE) / sizeof(PROPERTIES_TEMPLATE[0]);
// Indexes of the two edit rows in the template; adding or moving rows above them means changing
// these.
const int MINUTES_FIELD = 5;
const int SECONDS_FIELD = 6;

// Output longer than the buffer is cut short by vsnprintf instead of overflowing it.
void print_formatted(CMapEditor &editor, const char *format, ...)
{
    char line[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    editor.print_line(line);
}

// Fractions are dropped by the cast; a 640-pixel-wide screen gives a 544-pixel-wide selector.
int file_selector_width()
{
    return (int)(SCREEN_W * 0.85);
}

int file_selector_height()
{
    return (int)(SCREEN_H * 0.85);
}

}  // namespace

// atoi gives 0 for empty or non-numeric text, so such a field counts as zero and is accepted. Both
// values are checked before either is stored, so a rejection leaves the old time whole. For
// example, "5" and "75" are refused, while "0" and "60" are taken.
bool CMapEditor::set_time_limit(const char *minutes_text, const char *seconds_text)
{
    int minutes = std::atoi(minutes_text);
    int seconds = std::atoi(seconds_text);
    if (minutes < 0 || minutes > 255 || seconds < 0 || seconds > 60)
        return false;
    map.time_minutes = minutes;
    map.time_seconds = seconds;
    return true;
}

// Passes the map's result straight through: true means the write failed.
bool CMapEditor::save_level(const char *path)
{
    return map.save_map(path);
}

bool CMapEditor::load_level(const char *path)
{
    if (map.load_map(path)) {
        // What a failed read leaves is part file, part old map: start afresh,
        // as the warning before loading promised.
        map.clear_map();
        return true;
    }
    // Only a successful load moves the view, to the start cell the file brought in.
    centre_on_start_cell();
    return false;
}

bool CMapEditor::dump_tile_set(const char *file)
{
    return map.dump_tile_set_config(file);
}

// Keys outside the switch, ENTER and SPACE among them, leave the number as it is. Wrapping jumps
// to the opposite end rather than taking a remainder: 250 plus 10 gives 0, not 4, and 3 minus 10
// gives 255.
int CMapEditor::picker_step(int number, int scancode)
{
    switch (scancode) {
    case KEY_LEFT:
    case KEY_UP:
        number -= 1;
        break;
    case KEY_RIGHT:
    case KEY_DOWN:
        number += 1;
        break;
    case KEY_PGUP:
        number -= 10;
        break;
    case KEY_PGDN:
        number += 10;
        break;
    }
    if (number < 0)
        number = PICKER_NUMBERS - 1;
    else if (number > PICKER_NUMBERS - 1)
        number = 0;
    return number;
}

// Works on a copy so the shared template is never changed, since the edit rows must point at
// buffers local to this call.
void CMapEditor::edit_properties()
{
    DIALOG dialog[PROPERTIES_ENTRIES];
    std::memcpy(dialog, PROPERTIES_TEMPLATE, sizeof(dialog));
    char minutes[TIME_TEXT_SIZE];
    char seconds[TIME_TEXT_SIZE];
    // uszprintf writes in the library's current text encoding; the buffer sizes are in bytes.
    uszprintf(minutes, sizeof(minutes), "%d", map.time_minutes);
    uszprintf(seconds, sizeof(seconds), "%d", map.time_seconds);
    dialog[MINUTES_FIELD].dp = minutes;
    dialog[SECONDS_FIELD].dp = seconds;

    set_dialog_color(dialog, makecol(0, 0, 0), makecol(255, 255, 255));
    centre_dialog(dialog);
    // Closed with ESC or with OK, the fields count as they stand.
    popup_dialog(dialog, -1);

    // What the fields hold when the dialog closes decides between the confirmation and the range
    // error.
    if (set_time_limit(minutes, seconds)) {
        char done[80];
        uszprintf(done, sizeof(done), "Time of map set to %d:%d", map.time_minutes, map.time_seconds);
        alert("Done", done, NULL, "OK", NULL, 0, 0);
    } else {
        alert("ERROR", "Range of input invalid", "Valid: 0 <= minutes <= 255, and 0 <= seconds <= 60", "OK", NULL, 0,
              0);
    }
}

// current_tile is kept within 0..TILE_TYPES-1 by run_commands, so the lookup stays in the table.
// The page is written straight to the screen with the pointer hidden.
void CMapEditor::show_tile_info()
{
    const CTileType &tile = map.tile_types[current_tile];
    scare_mouse();
    start_text_page(makecol(255, 255, 255));

    print_line("Info about tile");
    print_line("");
    print_line("");
    if (tile.sprite) {
        draw_sprite(screen, tile.sprite, 0, text_y);
        // The sprite is drawn at the current text line, then the text moves down by 1.1 times the
        // sprite's width; a 32-pixel sprite moves it 35 pixels.
        text_y += (int)(tile.sprite->w * 1.1);
        print_line("");
        print_formatted(*this, "Sprite: %s", tile.spr_name);
    } else {
        print_line("This tile don't has sprite defined");
        print_line("");
    }
    if (tile.sample) {
        print_line("");
        print_formatted(*this, "Sound: %s", tile.sound_name);
    } else {
        print_line("");
    }
    if (tile.exit_level) {
        print_line("Is a level exit block");
        print_line("");
    } else {
        print_line("");
    }
    if (tile.solid) {
        print_line("Is a solid wall");
        print_line("");
        print_formatted(*this, "Bounce factor: %f", tile.bounce_factor);
    } else {
        print_line("");
    }
    if (tile.is_a_prize) {
        print_line("Is a prize");
        if (tile.indispensable)
            print_line("Is indispensable for grant level exit");
        print_line("");
        print_line("");
        print_formatted(*this, "Score: %d", tile.score);
    } else {
        print_line("");
    }
    print_line("");
    print_formatted(*this, "Add factor       : x:%f, y:%f, z:%f", tile.adx, tile.ady, tile.adz);
    print_line("");
    print_formatted(*this, "Multiplier factor: x:%f, y:%f, z:%f", tile.mdx, tile.mdy, tile.mdz);
    print_line("");
    print_line("");
    print_line("-- Press any key to continue --");

    input->clear_keys();
    rest(100);
    input->read_key();
    unscare_mouse();
}

void CMapEditor::pick_background()
{
    scare_mouse();
    for (;;) {
        start_text_page(makecol(255, 255, 0));
        print_line("Select background with arrow keys, and press ENTER");
        print_line("");
        textprintf_ex(screen, font, 0, 32, makecol(255, 255, 255), -1, "Current: %d", map.background);
        // The picture is drawn 64 pixels down at full screen size; blit clips the part that falls
        // below the screen.
        BITMAP *picture = backgrounds.get_background_bitmap(BACKGROUND_FILE, map.background);
        blit(picture, screen, 0, 0, 0, 64, SCREEN_W, SCREEN_H);

        // No clear before reading: the B that opened the picker may come first,
        // and it changes nothing.
        int scancode = input->read_key() >> 8;
        rest(100);
        // The number changes before the ENTER test, and ENTER itself leaves it unchanged, so the
        // value shown when ENTER was pressed is the one kept.
        map.background = picker_step(map.background, scancode);
        if (scancode == KEY_ENTER)
            break;
    }
    unscare_mouse();
}

void CMapEditor::pick_music()
{
    scare_mouse();
    for (;;) {
        start_text_page(makecol(255, 255, 0));
        print_line("Select music with arrow keys, and press ENTER ; hit SPACE to play/stop the song");
        print_line("");
        textprintf_ex(screen, font, 0, 32, makecol(255, 255, 255), -1, "Current: %d", map.music);

        // Unlike the background picker, this one empties the key buffer on every pass, so only
        // keys pressed after the page is drawn count.
        input->clear_keys();
        int scancode = input->read_key() >> 8;
        rest(100);
        map.music = picker_step(map.music, scancode);
        if (scancode == KEY_SPACE) {
            // The number is only stored in the level; nothing plays music.
            clear_bitmap(screen);
            print_line("THIS MS-DOS VERSION HAS MUSIC PLAY DISABLED!");
            rest(100);
            print_line("-- press any key --");
            // A held SPACE must not close the page on its own repeat.
            input->clear_keys();
            input->read_key();
            rest(10);
        }
        if (scancode == KEY_ENTER)
            break;
    }
    unscare_mouse();
}

// alert gives 1 for the first button or the 'y' key; anything else leaves the map untouched and
// asks for no redraw.
bool CMapEditor::clear_with_question()
{
    if (alert("Clear the map", "Are you sure?", NULL, "Yes", "No", 'y', 'n') != 1)
        return false;
    map.clear_map();
    return true;
}

// file_path lasts through the run, starting at "levels", so each selector opens where the previous
// one left off. A cancelled selector saves nothing.
void CMapEditor::save_with_selector()
{
    if (!file_select_ex("Save map to file", file_path, NULL, PATH_SIZE, file_selector_width(),
                        file_selector_height()))
        return;
    if (save_level(file_path))
        alert("ERROR", "File saving failed :(", NULL, "OK", NULL, 0, 0);
    else
        alert("SUCESS", "File saved! :^D", NULL, "Great!", NULL, 0, 0);
}

// True whenever a load was tried, whatever the result, because success and failure both replace
// the map the view shows.
bool CMapEditor::load_with_selector()
{
    if (alert("Warning!", "If file load fails,", "your MAP will be reset to empty!", "Continue", "Cancel", 0, 0) != 1)
        return false;
    if (!file_select_ex("Load map from file", file_path, NULL, PATH_SIZE, file_selector_width(),
                        file_selector_height()))
        return false;
    if (load_level(file_path))
        alert("ERROR", "File load failed :(", "Your MAP probably has garbage, clear it with 'C' key!", "Crap!", NULL, 0,
              0);
    else
        alert("SUCESS", "File loaded! :^D", NULL, "Great!", NULL, 0, 0);
    return true;
}

// True once the dump is tried, because the wait message drawn over the view needs a redraw either
// way.
bool CMapEditor::dump_with_question()
{
    if (alert("Dump tile settings", "Dump tile set settings to file?", "File will be TILE_SET_CFG.TXT", "Do it",
              "Cancel", 0, 0) != 1)
        return false;
    scare_mouse();
    textout_centre_ex(screen, font, "Please wait... writing file...", SCREEN_W / 2, SCREEN_H / 2,
                      makecol(255, 255, 255), makecol(128, 0, 0));
    unscare_mouse();
    if (dump_tile_set(DUMP_FILE))
        alert("ERROR", "File saving failed :(", NULL, "OK", NULL, 0, 0);
    else
        alert("SUCESS", "File saved as TILE_SET_CFG.TXT", NULL, "OK", NULL, 0, 0);
    return true;
}
