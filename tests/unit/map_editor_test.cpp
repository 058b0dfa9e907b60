/*
 * Tests the map editor by driving CMapEditor one pass at a time through a scripted keyboard and
 * mouse, then checking its map grid, scroll position, chosen tile and layer, or the pixels it
 * drew. The EditorRun fixture makes a temporary folder linked to the game's tile set and
 * background files, changes into it, builds the editor, and brackets each test with begin_run and
 * end_run. ScriptedInput answers every input query from fields the test sets. AlertRecorder
 * captures the text of library alerts by swapping the GUI hooks, and shows_text_exactly compares
 * screen pixels with a fresh rendering of a string. The tests cover placing and erasing tiles,
 * scroll limits, wrapping choices, the status and help pages, the time-limit dialog, and save and
 * load with their failures.
 */
#include "editor/map_editor.h"

#include "support/screen_text.h"
#include "support/scripted_input.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The first test checks that tile_types[COIN].is_a_prize holds, and the dump test expects its
// sprite name PRIZE_COIN_BMP in the text.
const int COIN = 20;     // a prize of our tile set
// The layer-view test borrows this type and the one after it to install its own coloured sprites,
// then sets both back to nullptr.
const int NO_SPRITE = 200;  // a type the tile set leaves unconfigured

// The player's hands on keyboard and mouse, scripted by the test.
class ScriptedInput : public CEditorInput {
public:
    // Only keys in held count as down; press fills held for a single pass.
    bool key_down(int scancode) override { return held.count(scancode) != 0; }
    bool shift_held() override { return shift; }
    // pressed is set by press and cleared by clear_keys, so the editor sees a key waiting at most
    // until it clears the buffer.
    bool key_waiting() override { return pressed; }
    // Keys come back with the scancode in the high byte, as Allegro's readkey returns them. When
    // the script runs dry, the test records a failure and returns ENTER so the waiting page still
    // closes instead of hanging.
    int read_key() override
    {
        if (typed.empty()) {
            ADD_FAILURE() << "a page waited for a key the test did not type";
            return KEY_ENTER << 8;
        }
        int scancode = typed.front();
        typed.pop_front();
        return scancode << 8;
    }
    // Later keys of the script are not in the buffer yet, so they stay.
    void clear_keys() override { pressed = false; }
    int buttons() override { return button_bits; }
    int pointer_x() override { return x; }
    int pointer_y() override { return y; }
    // Each call returns the stored position and then moves it to wheel_after_first_read, so the
    // wheel can turn between two reads in one pass. Reads of 10 then 13 step the tile up one, and
    // 13 then 7 step it down one, whatever the size of the turn.
    int wheel() override
    {
        int now = wheel_position;
        wheel_position = wheel_after_first_read;
        return now;
    }
    void poll() override {}
    // Clearing every bit here makes a click act for one pass only.
    void wait_for_buttons_released() override { button_bits = 0; }

    // press, click and point_at_cell set these before a pass. held and shift are reset after each
    // press; button_bits is reset only by the release wait or the next click.
    std::set<int> held;
    bool shift = false;
    bool pressed = false;
    // Pages and pickers read these keys one at a time; tests check the queue is empty afterwards
    // to show that every key was consumed.
    std::deque<int> typed;
    int button_bits = 0;
    int x = 0, y = 0;
    int wheel_position = 0, wheel_after_first_read = 0;
};

// True when `text` stands at (x, y) on `bmp` exactly as textout_ex draws it in
// the library's font, `fg` on `bg`, blanks included.
bool shows_text_exactly(BITMAP *bmp, const std::string &text, int x, int y, int fg, int bg)
{
    // The probe is exactly the size of the text, so the comparison covers the glyphs and their
    // background padding and nothing else.
    BITMAP *probe = create_bitmap(text_length(font, text.c_str()), text_height(font));
    textout_ex(probe, font, text.c_str(), 0, 0, fg, bg);
    bool same = true;
    // Putting same in both loop conditions stops both loops at the first pixel that differs.
    for (int py = 0; py < probe->h && same; py++)
        for (int px = 0; px < probe->w && same; px++)
            same = getpixel(probe, px, py) == getpixel(bmp, x + px, y + py);
    destroy_bitmap(probe);
    return same;
}

// Takes down the lines and buttons of every alert that opens while it lives,
// through the library's hooks for the look of its alerts.
class AlertRecorder {
public:
    // texts is cleared first, so a recorder sees only the alerts opened during its own lifetime.
    AlertRecorder()
    {
        texts.clear();
        // Unset hooks give the library's plain look.
        line_proc = saved_line_proc ? saved_line_proc : d_ctext_proc;
        button_proc = saved_button_proc ? saved_button_proc : d_button_proc;
        // From here on, every centred line and every button of an alert passes through take before
        // it is drawn.
        gui_ctext_proc = record_line;
        gui_button_proc = record_button;
    }
    // The saved hooks are put back even when they were unset, so later alerts get the plain look
    // again.
    ~AlertRecorder()
    {
        gui_ctext_proc = saved_line_proc;
        gui_button_proc = saved_button_proc;
    }

    // texts is static because a DIALOG_PROC hook receives no object pointer, so the static hooks
    // can reach nothing else.
    static std::vector<std::string> texts;

private:
    // Text is recorded only at MSG_START, once per dialog object as it opens, and null or empty
    // text is skipped. The expected lists are therefore the title, the message lines and the
    // button labels in dialog order.
    static void take(int msg, DIALOG *d)
    {
        if (msg == MSG_START && d->dp && *(const char *)d->dp)
            texts.push_back((const char *)d->dp);
    }
    static int record_line(int msg, DIALOG *d, int c)
    {
        take(msg, d);
        // Every message is still forwarded to the real procedure, so the alert draws and answers
        // keys as usual.
        return line_proc(msg, d, c);
    }
    static int record_button(int msg, DIALOG *d, int c)
    {
        take(msg, d);
        return button_proc(msg, d, c);
    }

    // These defaults run before the constructor body, so the hooks found at construction are saved
    // before they are replaced.
    DIALOG_PROC saved_line_proc = gui_ctext_proc;
    DIALOG_PROC saved_button_proc = gui_button_proc;
    static DIALOG_PROC line_proc;
    static DIALOG_PROC button_proc;
};
std::vector<std::string> AlertRecorder::texts;
DIALOG_PROC AlertRecorder::line_proc;
DIALOG_PROC AlertRecorder::button_proc;

// An editor in the middle of a run, in a folder of its own that holds the
// game's tile set and backgrounds.
class EditorRun : public ::testing::Test {
protected:
    // The editor is created only after the chdir, so any file it opens by a relative name comes
    // from the test folder with its linked data files.
    void SetUp() override
    {
        ensure_screen();
        ensure_scene();
        dir = make_temp_dir();
        ASSERT_TRUE(link_game_files(dir, {"tileset.dat", "backgr.dat"}));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        editor.reset(new CMapEditor);
        editor->set_input(&hands);
        editor->begin_run();
    }
    void TearDown() override
    {
        // end_run comes before the editor is destroyed, mirroring the begin_run in SetUp.
        editor->end_run();
        editor.reset();
    }

    // One pass in which the keys are held down while it runs.
    void press(std::set<int> keys, bool shift = false)
    {
        // Each pass driven here is expected to return false.
        hands.held = keys;
        hands.shift = shift;
        hands.pressed = true;
        EXPECT_FALSE(editor->run_one_pass());
        // Held keys and shift are dropped after the pass, so the next pass sees none unless they
        // are pressed again.
        hands.held.clear();
        hands.shift = false;
    }
    void click(int buttons)
    {
        // The bits stay set until the editor waits for the release or the next click replaces
        // them.
        hands.button_bits = buttons;
        EXPECT_FALSE(editor->run_one_pass());
    }
    void point_at_cell(int cx, int cy)
    {
        // Cells are 64 pixels, and the pointer lands 10 pixels inside the cell in screen
        // coordinates. With the initial scroll of 123*64 and 125*64, cell (124, 126) gives a
        // pointer at (74, 74).
        hands.x = cx * 64 + 10 - editor->scroll_x;
        hands.y = cy * 64 + 10 - editor->scroll_y;
    }
    // The grid is indexed [x][y][layer].
    int cell(int x, int y, int layer) { return editor->map.grid[x][y][layer]; }

    CurrentDirGuard back;
    ScriptedInput hands;
    std::unique_ptr<CMapEditor> editor;
    std::string dir;
};

TEST_F(EditorRun, StartsOnAnEmptyMapCentredOnTheStartCell)
{
    // The initial scroll cell is 5 columns left of and 3 rows above the start cell (128).
    EXPECT_EQ(editor->map.start_x, 128);
    EXPECT_EQ(editor->scroll_x / 64, 123);
    EXPECT_EQ(editor->scroll_y / 64, 125);
    EXPECT_EQ(editor->current_tile, 1);
    EXPECT_EQ(editor->current_layer, 0);
    EXPECT_TRUE(editor->map.tile_types[COIN].is_a_prize);
    EXPECT_EQ(editor->map.tile_types[NO_SPRITE].sprite, nullptr);
}

TEST_F(EditorRun, PlacesAndErasesUnderThePointerWithKeysOrButtons)
{
    // ENTER and the left button place the current tile; DEL and the right button erase.
    point_at_cell(124, 126);
    press({KEY_ENTER});
    EXPECT_EQ(cell(124, 126, 0), 1);

    point_at_cell(125, 126);
    click(1);
    EXPECT_EQ(cell(125, 126, 0), 1);

    click(2);
    EXPECT_EQ(cell(125, 126, 0), 0);
    point_at_cell(124, 126);
    press({KEY_DEL});
    EXPECT_EQ(cell(124, 126, 0), 0);

    // Both buttons at once place only: the wait for the release swallows the other.
    click(1 | 2);
    EXPECT_EQ(cell(124, 126, 0), 1);

    // Placing tile 0 clears the cell just as erasing does.
    editor->current_tile = 0;
    press({KEY_ENTER});
    EXPECT_EQ(cell(124, 126, 0), 0);
}

TEST_F(EditorRun, PrizesGoOnTheUpperLayerWhateverLayerIsChosen)
{
    // The prize lands on layer 1 even though layer 0 is current.
    editor->current_tile = COIN;
    point_at_cell(126, 127);
    press({KEY_ENTER});
    EXPECT_EQ(cell(126, 127, 1), COIN);
    EXPECT_EQ(cell(126, 127, 0), 0);

    press({KEY_DEL});  // erasing on layer 0 leaves it
    EXPECT_EQ(cell(126, 127, 1), COIN);
    // MINUS steps the layer from 0 down to 1, wrapping over the two layers.
    press({KEY_MINUS});
    ASSERT_EQ(editor->current_layer, 1);
    press({KEY_DEL});
    EXPECT_EQ(cell(126, 127, 1), 0);
}

TEST_F(EditorRun, StartCellFollowsThePointerAndStaysOnTheMap)
{
    point_at_cell(130, 127);
    press({KEY_SPACE});
    EXPECT_EQ(editor->map.start_x, 130);
    EXPECT_EQ(editor->map.start_y, 127);

    point_at_cell(129, 129);
    // Button bit 4 is the middle button.
    click(4);
    EXPECT_EQ(editor->map.start_x, 129);
    EXPECT_EQ(editor->map.start_y, 129);

    // 16384 is 256 cells of 64 pixels. The pointer at (-100, 600) falls outside the map, since
    // 16384 - 480 + 600 = 16504 lands past row 255. The start cell is therefore clamped to column
    // 0 and row 255.
    editor->scroll_x = 0;
    editor->scroll_y = 16384 - 480;
    hands.x = -100;
    hands.y = 600;
    press({KEY_SPACE});
    EXPECT_EQ(editor->map.start_x, 0);
    EXPECT_EQ(editor->map.start_y, 255);
}

TEST_F(EditorRun, ArrowsScrollWithinTheMap)
{
    // An arrow scrolls 24 pixels, or 64 with shift, and opposite arrows cancel. Scrolling stops at
    // 0 and at 15744 and 15904, which are 16384 less 640 and less 480.
    struct Case {
        int from_x, from_y;
        std::set<int> keys;
        bool shift;
        int to_x, to_y;
    } cases[] = {
        {1000, 1000, {KEY_RIGHT}, false, 1024, 1000},
        {1000, 1000, {KEY_RIGHT}, true, 1064, 1000},
        {1000, 1000, {KEY_UP, KEY_LEFT}, false, 976, 976},
        {1000, 1000, {KEY_DOWN}, true, 1000, 1064},
        {1000, 1000, {KEY_LEFT, KEY_RIGHT}, false, 1000, 1000},
        {10, 10, {KEY_LEFT, KEY_UP}, true, 0, 0},
        {15740, 15900, {KEY_RIGHT, KEY_DOWN}, true, 15744, 15904},
    };
    for (const Case &c : cases) {
        editor->scroll_x = c.from_x;
        editor->scroll_y = c.from_y;
        press(c.keys, c.shift);
        EXPECT_EQ(editor->scroll_x, c.to_x) << c.from_x << " shift " << c.shift;
        EXPECT_EQ(editor->scroll_y, c.to_y) << c.from_y << " shift " << c.shift;
    }
}

TEST_F(EditorRun, FindCentresOnTheStartCellWithinTheLimits)
{
    struct Case {
        int start_x, start_y, scroll_x, scroll_y;
    } cases[] = {{128, 128, 123 * 64, 125 * 64}, {2, 1, 0, 0}, {255, 255, 15744, 15904}, {40, 200, 35 * 64, 197 * 64}};
    for (const Case &c : cases) {
        editor->scroll_x = editor->scroll_y = 5000;
        editor->map.start_x = c.start_x;
        editor->map.start_y = c.start_y;
        press({KEY_F});
        EXPECT_EQ(editor->scroll_x, c.scroll_x) << c.start_x;
        EXPECT_EQ(editor->scroll_y, c.scroll_y) << c.start_y;
    }
}

TEST_F(EditorRun, TileChoiceWrapsAndTheWheelMovesOneStepAPass)
{
    // X and Z step the tile up and down, wrapping between 255 and 0.
    editor->current_tile = 255;
    press({KEY_X});
    EXPECT_EQ(editor->current_tile, 0);
    press({KEY_Z});
    EXPECT_EQ(editor->current_tile, 255);
    press({KEY_Z});
    EXPECT_EQ(editor->current_tile, 254);

    // Two reads in one pass, 10 then 13, move the tile up one step and no more.
    hands.wheel_position = 10;
    hands.wheel_after_first_read = 13;
    EXPECT_FALSE(editor->run_one_pass());
    EXPECT_EQ(editor->current_tile, 255);
    hands.wheel_after_first_read = 7;
    EXPECT_FALSE(editor->run_one_pass());
    EXPECT_EQ(editor->current_tile, 254);
}

TEST_F(EditorRun, ThePointerShowsTheTileTypeOrItsNumber)
{
    BITMAP *cursor = editor->mouse_cursor;
    int mask = makecol(255, 0, 255), red = makecol(255, 0, 0), blue = makecol(128, 128, 255);

    // Tile 0 draws the 32 by 32 cursor in blue, and an unconfigured type draws it in red. Each sum
    // of colour and mask pixels equal to 1024 shows no other colour appears.
    editor->current_tile = 0;
    editor->update_cursor();
    EXPECT_GT(count_pixels(cursor, blue), 0);
    EXPECT_EQ(count_pixels(cursor, blue) + count_pixels(cursor, mask), 32 * 32);

    editor->current_tile = NO_SPRITE;
    editor->update_cursor();
    EXPECT_GT(count_pixels(cursor, red), 0);
    EXPECT_EQ(count_pixels(cursor, red) + count_pixels(cursor, mask), 32 * 32);

    editor->current_tile = 1;
    editor->update_cursor();
    BITMAP *sprite = editor->map.tile_types[1].sprite;
    // For a configured type, the cursor's centre pixel matches the centre pixel of the tile's
    // sprite.
    EXPECT_EQ(getpixel(cursor, 16, 16), getpixel(sprite, sprite->w / 2, sprite->h / 2));
}

TEST_F(EditorRun, LayerChoiceWrapsAndTheViewModeShowsInTheStatus)
{
    // PLUS_PAD and EQUALS step the layer up, MINUS_PAD and MINUS step it down, and two layers
    // wrap. PLUS and MINUS together cancel.
    press({KEY_PLUS_PAD});
    EXPECT_EQ(editor->current_layer, 1);
    press({KEY_EQUALS});
    EXPECT_EQ(editor->current_layer, 0);
    press({KEY_MINUS_PAD});
    EXPECT_EQ(editor->current_layer, 1);
    press({KEY_PLUS_PAD, KEY_MINUS});
    EXPECT_EQ(editor->current_layer, 1);

    // V toggles show_only_current_layer and, with it, the X in the status line.
    press({KEY_V});
    EXPECT_TRUE(editor->show_only_current_layer);
    EXPECT_EQ(editor->status_char, 'X');
    press({KEY_V});
    EXPECT_EQ(editor->status_char, ' ');
}

TEST_F(EditorRun, ShowOnlyCurrentLayerDrawsThatLayerAlone)
{
    const int red = makecol(200, 0, 0), blue = makecol(0, 0, 200);
    BITMAP *red_tile = create_bitmap(64, 64);
    BITMAP *blue_tile = create_bitmap(64, 64);
    clear_to_color(red_tile, red);
    clear_to_color(blue_tile, blue);
    editor->map.tile_types[NO_SPRITE].sprite = red_tile;
    editor->map.tile_types[NO_SPRITE + 1].sprite = blue_tile;
    editor->map.set_tile(124, 126, 0, NO_SPRITE);
    editor->map.set_tile(128, 127, 1, NO_SPRITE + 1);
    // The view around the start cell: (124, 126) and (128, 127) have their
    // middles at (96, 96) and (352, 160) on the screen.
    struct Step {
        int key;
        bool layer_0_shown, layer_1_shown;
    } steps[] = {
        {KEY_F, true, true},
        {KEY_V, true, false},
        {KEY_PLUS_PAD, false, true},
        {KEY_V, true, true},
    };
    for (const Step &step : steps) {
        press({step.key});
        SCOPED_TRACE(testing::Message() << "after key " << step.key);
        EXPECT_EQ(getpixel(screen, 96, 96) == red, step.layer_0_shown);
        EXPECT_EQ(getpixel(screen, 352, 160) == blue, step.layer_1_shown);
    }
    // The sprites are detached before the bitmaps are freed, so the tile set keeps no pointers to
    // freed bitmaps.
    editor->map.tile_types[NO_SPRITE].sprite = nullptr;
    editor->map.tile_types[NO_SPRITE + 1].sprite = nullptr;
    destroy_bitmap(red_tile);
    destroy_bitmap(blue_tile);
}

TEST_F(EditorRun, GridSwitchDrawsOrHidesTheMarksAndLastsToTheNextRun)
{
    int grey = makecol(128, 128, 128);
    editor->redraw(-1, true);
    EXPECT_GT(count_pixels(screen, grey), 0);

    press({KEY_G});
    // G turns off the grey grid marks at once.
    EXPECT_FALSE(editor->draw_grid);
    EXPECT_EQ(count_pixels(screen, grey), 0);

    // The grid switch survives a new run, while a freshly built editor starts with the grid on.
    editor->end_run();
    editor->begin_run();
    EXPECT_FALSE(editor->draw_grid);
    EXPECT_TRUE(CMapEditor().draw_grid);
}

TEST_F(EditorRun, ARunStartsAfreshButKeepsTheGrid)
{
    // begin_run resets the tile to 1, empties the map, sets the time back to 60 minutes and sets
    // file_path to "levels".
    editor->current_tile = 7;
    editor->map.set_tile(3, 3, 0, 2);
    editor->map.time_minutes = 5;
    editor->end_run();
    editor->begin_run();
    EXPECT_EQ(editor->current_tile, 1);
    EXPECT_EQ(cell(3, 3, 0), 0);
    EXPECT_EQ(editor->map.time_minutes, 60);
    EXPECT_STREQ(editor->file_path, "levels");
}

TEST_F(EditorRun, PickersStepThroughNumbersUntilEnter)
{
    // B is read first and, as picker_step shows, leaves the value unchanged. From 0 the steps are
    // +1, +1, +10 and -1, giving 11.
    hands.typed = {KEY_B, KEY_RIGHT, KEY_RIGHT, KEY_PGDN, KEY_LEFT, KEY_ENTER};
    press({KEY_B});
    EXPECT_EQ(editor->map.background, 11);
    EXPECT_TRUE(hands.typed.empty());

    // SPACE shows the no-music page, which waits for a key, then the picker goes on.
    hands.typed = {KEY_UP, KEY_SPACE, KEY_A, KEY_ENTER};
    press({KEY_M});
    EXPECT_EQ(editor->map.music, 255);
    EXPECT_TRUE(hands.typed.empty());
}

// picker_step moves by 1 on the arrows and by 10 on the page keys. A step past either end goes to
// the other end rather than wrapping by the remainder: 250 + 10 gives 0 and 5 - 10 gives 255.
// Other keys change nothing, and -1 comes back as 255.
TEST(MapEditorPicker, WrapsToTheOtherEnd)
{
    struct Case {
        int from, scancode, to;
    } cases[] = {
        {0, KEY_LEFT, 255}, {0, KEY_UP, 255},    {255, KEY_RIGHT, 0}, {255, KEY_DOWN, 0}, {5, KEY_PGUP, 255},
        {250, KEY_PGDN, 0}, {20, KEY_PGUP, 10}, {7, KEY_B, 7},       {-1, KEY_A, 255},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CMapEditor::picker_step(c.from, c.scancode), c.to) << c.from << " key " << c.scancode;
}

TEST_F(EditorRun, InformationAndHelpPagesWaitForOneKey)
{
    hands.typed = {KEY_A};
    editor->current_tile = COIN;
    press({KEY_I});
    hands.typed = {KEY_A};
    editor->current_tile = 0;
    press({KEY_I});
    hands.typed = {KEY_A};
    press({KEY_F1});
    EXPECT_TRUE(hands.typed.empty());
    // The help page's last line is on the screen.
    hands.typed = {KEY_A};
    editor->show_help();
    EXPECT_LE(editor->text_y, SCREEN_H);
}

TEST_F(EditorRun, StatusLineShowsTheTopLeftCellTheTileAndTheLayer)
{
    const int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
    press({});  // no command: the status line stays on the screen
    // The status line shows the top-left visible cell as two 3-digit numbers, the tile
    // right-aligned in three places, the layer and the view-mode character.
    EXPECT_TRUE(shows_text_exactly(screen, "[123,125]-[  1]-[L: 0( )]", 0, 0, white, black));

    press({KEY_V});
    press({KEY_PLUS_PAD});
    // A scroll of 5*64+10 still falls in column 5, so the line reads 005.
    editor->scroll_x = 5 * 64 + 10;
    editor->scroll_y = 2 * 64;
    editor->current_tile = 42;
    press({});
    EXPECT_TRUE(shows_text_exactly(screen, "[005,002]-[ 42]-[L: 1(X)]", 0, 0, white, black));
}

TEST_F(EditorRun, HelpPageListsTheKeysLineByLine)
{
    const char *key_lines[] = {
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
    hands.typed = {KEY_A};
    editor->show_help();

    const int h = text_height(font), black = makecol(0, 0, 0), white = makecol(255, 255, 255);
    EXPECT_TRUE(shows_text_exactly(screen, "Map Editor - Help", 0, 0, makecol(255, 255, 0), black));
    EXPECT_TRUE(shows_text_exactly(screen, "Reference:", 0, 4 * h, white, black));
    // Each key line is followed by a blank one.
    for (int k = 0; k < 19; k++)
        EXPECT_TRUE(shows_text_exactly(screen, key_lines[k], 0, (8 + 2 * k) * h, white, black)) << key_lines[k];
    // The last key line sits at row 8 + 2*18 = 44, and the closing prompt comes after it at row
    // 47.
    EXPECT_TRUE(shows_text_exactly(screen, "-- Press any key to continue --", 0, 47 * h, makecol(128, 128, 128), black));
}

TEST_F(EditorRun, PropertiesTakeThreeDigitsOfMinutesAndTwoOfSecondsAndSayWhatTheySet)
{
    // Typed into the dialog: DOWN gives the minutes field the focus, a second
    // DOWN the seconds field; ESC closes the dialog, ENTER the alert.
    install_keyboard();
    struct Case {
        const char *keys;
        int minutes, seconds;
        std::vector<std::string> alert;
    } cases[] = {
        {"DOWN,BACKSPACE,BACKSPACE,2,5,5,ESC,ENTER", 255, 0, {"Done", "Time of map set to 255:0", "OK"}},
        {"DOWN,DOWN,BACKSPACE,5,9,9,ESC,ENTER", 60, 59, {"Done", "Time of map set to 60:59", "OK"}},
        {"DOWN,BACKSPACE,BACKSPACE,2,5,6,ESC,ENTER",
         60,
         0,
         {"ERROR", "Range of input invalid", "Valid: 0 <= minutes <= 255, and 0 <= seconds <= 60", "OK"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        editor->map.time_minutes = 60;
        editor->map.time_seconds = 0;
        AlertRecorder alerts;
        type_keys_later(c.keys);
        press({KEY_P});
        EXPECT_FALSE(typed_keys_waiting());
        EXPECT_EQ(editor->map.time_minutes, c.minutes);
        EXPECT_EQ(editor->map.time_seconds, c.seconds);
        EXPECT_EQ(AlertRecorder::texts, c.alert);
    }
}

// Minutes are taken from 0 to 255 and seconds from 0 to 60. Empty fields are accepted and become 0
// through atoi. A rejected pair leaves the earlier values untouched.
TEST_F(EditorRun, TimeLimitTakesWhatALevelFileCanHold)
{
    struct Case {
        const char *minutes, *seconds;
        bool accepted;
    } cases[] = {
        {"255", "60", true}, {"0", "0", true},   {"", "", true},    {"3", "61", false},
        {"256", "0", false}, {"-1", "5", false}, {"5", "-1", false}, {"12", "34", true},
    };
    for (const Case &c : cases) {
        editor->map.time_minutes = 9;
        editor->map.time_seconds = 9;
        EXPECT_EQ(editor->set_time_limit(c.minutes, c.seconds), c.accepted) << c.minutes << ":" << c.seconds;
        if (c.accepted) {
            EXPECT_EQ(editor->map.time_minutes, atoi(c.minutes));
            EXPECT_EQ(editor->map.time_seconds, atoi(c.seconds));
        } else {
            EXPECT_EQ(editor->map.time_minutes, 9);
            EXPECT_EQ(editor->map.time_seconds, 9);
        }
    }
}

TEST_F(EditorRun, SavedLevelLoadsBackIntoAnotherEditorCentredOnItsStart)
{
    CTileMap &map = editor->map;
    map.set_tile(0, 0, 0, 1);
    map.set_tile(255, 255, 1, COIN);
    map.start_x = 40;
    map.start_y = 200;
    ASSERT_TRUE(editor->set_time_limit("2", "30"));
    map.background = 3;
    map.music = 250;
    std::string path = dir + "/mine.map";
    // save_level and load_level return false on success.
    ASSERT_FALSE(editor->save_level(path.c_str()));

    CMapEditor other;
    other.scroll_x = other.scroll_y = 0;
    ASSERT_FALSE(other.load_level(path.c_str()));
    EXPECT_EQ(other.map.grid[0][0][0], 1);
    EXPECT_EQ(other.map.grid[255][255][1], COIN);
    EXPECT_EQ(other.map.start_x, 40);
    EXPECT_EQ(other.map.start_y, 200);
    EXPECT_EQ(other.map.time_minutes, 2);
    EXPECT_EQ(other.map.time_seconds, 30);
    EXPECT_EQ(other.map.background, 3);
    EXPECT_EQ(other.map.music, 250);
    // The loaded editor centres on the saved start, at (40 - 5) * 64 and (200 - 3) * 64.
    EXPECT_EQ(other.scroll_x, 35 * 64);
    EXPECT_EQ(other.scroll_y, 197 * 64);
}

TEST_F(EditorRun, AFailedLoadLeavesAnEmptyMap)
{
    std::string good = dir + "/good.map";
    ASSERT_FALSE(editor->save_level(good.c_str()));
    std::string level = read_file(good);
    std::string cut = dir + "/cut.map", wrong = dir + "/wrong.map";
    write_file(cut, level.substr(0, 1000));
    write_file(wrong, "666MAQ" + level.substr(6));

    // A truncated file, a file with its first six bytes changed, a missing file, a directory and
    // an overlong name each make load_level return true. Each also resets the map to its empty
    // state: start column 128, 60 minutes, and no tiles.
    for (const std::string &path : {cut, wrong, dir + "/missing.map", dir, std::string(5000, 'x') + ".map"}) {
        editor->map.set_tile(1, 2, 0, 5);
        editor->map.start_x = 7;
        editor->map.time_minutes = 1;
        EXPECT_TRUE(editor->load_level(path.c_str())) << path.substr(0, 80);
        EXPECT_EQ(cell(1, 2, 0), 0);
        EXPECT_EQ(editor->map.start_x, 128);
        EXPECT_EQ(editor->map.time_minutes, 60);
    }
}

TEST_F(EditorRun, SaveFailsWhereNoFileCanBeWritten)
{
    // A missing folder and an overlong name both make save_level return true.
    EXPECT_TRUE(editor->save_level((dir + "/no/such/folder.map").c_str()));
    EXPECT_TRUE(editor->save_level((std::string(5000, 'y') + ".map").c_str()));
}

TEST_F(EditorRun, TileSetDumpWritesEveryTypeOrSaysItFailed)
{
    // Whatever else the file held stays in it, every character of it.
    std::string notes;
    // The line holds 300 bytes above the ASCII range, which must come back unchanged.
    for (int i = 0; i < 100; i++)
        notes += "\xE5\x9C\xB0";
    write_file(dir + "/TILE_SET_CFG.TXT", "# " + notes + "\n");
    ASSERT_FALSE(editor->dump_tile_set("TILE_SET_CFG.TXT"));
    std::string text = read_file(dir + "/TILE_SET_CFG.TXT");
    EXPECT_EQ(text.substr(0, text.find('\n')), "# " + notes);
    // Both ends of the type range, 1 and 255, appear as sections.
    EXPECT_NE(text.find("[TILE_1]"), std::string::npos);
    EXPECT_NE(text.find("[TILE_255]"), std::string::npos);
    EXPECT_NE(text.find("spr = PRIZE_COIN_BMP"), std::string::npos);

    // A folder that is gone cannot take a file, whoever runs the test.
    std::string gone = dir + "/gone";
    // Making, entering and then removing the folder leaves the current directory gone, so a
    // relative file name cannot be created.
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_TRUE(editor->dump_tile_set("TILE_SET_CFG.TXT"));
}

}  // namespace
