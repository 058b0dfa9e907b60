/*
 * Runs the blocking text menus. do_the_menu shares one library timer among all running menus: the
 * first menu installs it and the last one to end removes it. The timer counts logic ticks 30 times
 * a second. The menu spends those ticks in run_logic_tick, which reads the player's devices and
 * the fixed keys to move or confirm the selection. It then draws one frame through an off-screen
 * bitmap with draw_frame and draw_item. visible_menu_items picks the rows around the selection
 * when the items outnumber a page.
 */
#include "frontend/q_menu.h"

#include "core/raise_error.h"

#include <atomic>
#include <cstdlib>

namespace {

// The rate of the shared timer: ticks and frames both advance 30 times a second.
const int MENU_TICKS_PER_SECOND = 30;
// Past this value the frame counter restarts at 0.
const unsigned int FRAME_COUNTER_LAST = 4294967293u;
// The anim counter runs from 0 to 30 and then back to 0.
const int ANIM_CYCLE_LAST = 30;
// Ticks of the anim cycle above this give time back to the system.
const int ANIM_YIELD_FROM = 25;
// A move locks the ticks of the next two frames, so a held direction moves
// ten items a second.
const int MOVE_LOCK_FRAMES = 2;

// Left and right move the selection just as up and down do.
const int MASK_UP = CTRL_UP | CTRL_LEFT;
const int MASK_DOWN = CTRL_DOWN | CTRL_RIGHT;
// Any of the three buttons confirms.
const int MASK_CONFIRM = CTRL_BUTTON1 | CTRL_BUTTON2 | CTRL_BUTTON3;

// Shared by every menu. The timer callback runs on the library's timer
// thread, hence the atomics.
int menu_running_count = 0;
// Ticks not yet spent: the timer adds them and the menu loop takes them away.
std::atomic<int> menu_logic_ticks(0);
std::atomic<unsigned int> menu_frame_counter(0);
std::atomic<int> menu_anim_counter(0);

// The timer callback. It advances all three counters, then wraps the anim and frame counters.
void menu_timer_ticker()
{
    menu_anim_counter++;
    menu_frame_counter++;
    menu_logic_ticks++;
    if (menu_anim_counter > ANIM_CYCLE_LAST)
        menu_anim_counter = 0;
    if (menu_frame_counter > FRAME_COUNTER_LAST)
        menu_frame_counter = 0;
}
// Marks the end of the callback so that LOCK_FUNCTION can lock its code.
END_OF_FUNCTION(menu_timer_ticker)

void menu_manager_start_global_timer()
{
    // Everything a timer callback touches is locked in memory, as the library requires.
    LOCK_VARIABLE(menu_anim_counter);
    LOCK_VARIABLE(menu_frame_counter);
    LOCK_VARIABLE(menu_logic_ticks);
    LOCK_FUNCTION(menu_timer_ticker);
    // Failing to install the timer is fatal through raise_error.
    if (install_int_ex(menu_timer_ticker, BPS_TO_TIMER(MENU_TICKS_PER_SECOND)) != 0)
        raise_error("menu_manager_start_global_timer():\nERROR: Can't install timer at %d bps\n",
                    MENU_TICKS_PER_SECOND);
}

// The counters are reset so that the next menu to start the timer begins with no stale ticks.
void menu_manager_stop_global_timer()
{
    remove_int(menu_timer_ticker);
    menu_anim_counter = 0;
    menu_running_count = 0;
    menu_logic_ticks = 0;
    menu_frame_counter = 0;
}

// Clears the key buffer, then reads away any key that arrived in the meantime.
void empty_keyboard_buffer()
{
    clear_keybuf();
    while (keypressed())
        readkey();
}

void give_time_back()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    yield_timeslice();
#pragma GCC diagnostic pop
}

} // namespace

void set_text_mode(int mode)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    text_mode(mode);
#pragma GCC diagnostic pop
}

// Keeps the selection a little below the page's middle: first is half a page plus one above it.
// For example, 10 rows a page and selection 12 give first 6 and last 16. With 9 items and
// selection 2, first is clamped to 0 and last to 9.
QMenuWindow visible_menu_items(int selection, int items_per_page, int item_count)
{
    QMenuWindow window;
    window.first = selection - items_per_page / 2 - 1;
    if (window.first < 0)
        window.first = 0;
    window.last = window.first + items_per_page;
    if (window.last > item_count)
        window.last = item_count;
    return window;
}

// The defaults are the library font in both states, grey on transparent for items and white on
// dark red for the selection. The menu draws straight to the screen in a 640 x 480 area at the
// origin, with all three devices on.
CQMenu::CQMenu()
    : spacing(0), alignment(QMENU_ALIGN_LEFT), font_selected(font), font_normal(font),
      fg_normal(makecol(128, 128, 128)), bg_normal(-1), fg_selected(makecol(255, 255, 255)),
      bg_selected(makecol(128, 0, 0)), x(0), y(0), w(640), h(480), destination(screen),
      background(nullptr), callback(nullptr)
{
    set_use_mouse(true);
    set_use_joystick(true);
    set_use_keyboard(true);
}

CQMenu::~CQMenu()
{
    items.clear();
}

// Returns the new count, which is the added item's index plus one.
int CQMenu::add_item(const std::string &text)
{
    items.push_back(text);
    return item_count();
}

void CQMenu::clear_items()
{
    items.clear();
}

int CQMenu::item_count() const
{
    return (int)items.size();
}

std::string CQMenu::get_item_text(int i) const
{
    if (i < 0 || i >= item_count())
        i = 0;
    return items[i];
}

// Starts on selected when it is a valid index, otherwise on item 0. Returns the selection as it
// stands once the batch of ticks that saw a confirmation is done.
int CQMenu::do_the_menu(int selected)
{
    if (items.empty())
        raise_error("CQMenu::do_the_menu()\nERROR: no items in menu\n");
    if (!destination)
        raise_error("CQMenu::do_the_menu()\nERROR: no destination bitmap to render the menu\n");

    // The first running menu installs the shared timer. A nested menu only raises the count.
    if (menu_running_count == 0)
        menu_manager_start_global_timer();
    menu_running_count++;

    BITMAP *frame = create_bitmap(destination->w, destination->h);
    if (!frame)
        raise_error("CQMenu::do_the_menu()\nERROR: unable to create doble buffer bitmap!\n");
    // The page size comes from the normal font, so a taller selected font can push the last row
    // past h.
    int items_per_page = h / (text_height(font_normal) + spacing);

    clear_keybuf();
    rest(25);
    clear_keybuf();
    // The mouse pointer is hidden while the menu runs.
    show_mouse(nullptr);

    int selection = selected >= 0 && selected < item_count() ? selected : 0;
    // When this menu started the timer, the frame counter begins near 0. The first ticks therefore
    // fall inside the move lock and ignore keys that are still held.
    unsigned int last_move_frame = 0;
    bool confirmed = false;
    while (!confirmed) {
        // Spends every tick owed before drawing, so the logic keeps its 30 a second even when
        // drawing is slow. When no tick is owed, the loop simply redraws.
        while (menu_logic_ticks > 0) {
            if (run_logic_tick(selection, last_move_frame))
                confirmed = true;
            if (callback)
                callback(this, 1);
            menu_logic_ticks--;
            if (menu_anim_counter > ANIM_YIELD_FROM)
                give_time_back();
        }
        draw_frame(frame, selection, items_per_page);
    }

    destroy_bitmap(frame);
    // The last menu to leave removes the timer and resets the counters.
    menu_running_count--;
    if (menu_running_count == 0)
        menu_manager_stop_global_timer();

    // Leaves a transparent text background and an empty key buffer for whatever draws next.
    set_text_mode(-1);
    clear_keybuf();
    rest(25);
    clear_keybuf();
    return selection;
}

bool CQMenu::run_logic_tick(int &selection, unsigned int &last_move_frame)
{
    int bits = read_input_bits();
    // One reading for the whole tick: the timer may move on meanwhile.
    const unsigned int frame = current_frame();
    // A tick within MOVE_LOCK_FRAMES frames of the last move, on either side, ignores all input. A
    // move at frame 40 locks frames 40 to 42, so the next move can come at frame 43.
    int since_move = (int)(frame - last_move_frame);
    if (std::abs(since_move) <= MOVE_LOCK_FRAMES) {
        // Only a key that the keyboard reports anew after this can act.
        key[KEY_SPACE] = 0;
        key[KEY_ENTER] = 0;
        key[KEY_DOWN] = 0;
        key[KEY_UP] = 0;
        clear_keybuf();
        bits = 0;
    }

    // Up and down can both act in one tick and cancel out. Each move empties the key buffer and
    // restarts the lock.
    if ((bits & MASK_UP) || key[KEY_UP]) {
        selection--;
        empty_keyboard_buffer();
        last_move_frame = frame;
    }
    if ((bits & MASK_DOWN) || key[KEY_DOWN]) {
        selection++;
        empty_keyboard_buffer();
        last_move_frame = frame;
    }
    // Moving past either end wraps to the other end: up from item 0 selects the last item.
    if (selection < 0)
        selection = item_count() - 1;
    if (selection > item_count() - 1)
        selection = 0;

    // A locked tick has already cleared the bits and these keys, so it cannot confirm.
    return (bits & MASK_CONFIRM) || key[KEY_ENTER] || key[KEY_SPACE];
}

void CQMenu::draw_frame(BITMAP *frame, int selection, int items_per_page)
{
    // Without a background, the frame is cleared every time.
    if (background)
        blit(background, frame, 0, 0, 0, 0, background->w, background->h);
    else
        clear_bitmap(frame);
    if (callback)
        callback(this, 0);

    QMenuWindow window = visible_menu_items(selection, items_per_page, item_count());
    int line_y = y;
    for (int i = window.first; i < window.last; i++) {
        bool selected = i == selection;
        draw_item(frame, items[i], selected, line_y);
        // Each row advances by its own font's height plus spacing, so a selected font of another
        // size shifts the rows below it.
        line_y += text_height(selected ? font_selected : font_normal) + spacing;
    }
    // The whole frame is copied to the destination in one go, so the items never show half drawn.
    blit(frame, destination, 0, 0, 0, 0, frame->w, frame->h);
}

void CQMenu::draw_item(BITMAP *frame, const std::string &text, bool selected, int line_y)
{
    FONT *f = selected ? font_selected : font_normal;
    int fg = selected ? fg_selected : fg_normal;
    int bg = selected ? bg_selected : bg_normal;
    // Any negative background colour becomes -1, the transparent value.
    if (bg < 0)
        bg = -1;
    // Set for code that still reads the library's text mode; the _ex calls below take bg directly.
    set_text_mode(bg);
    switch (alignment) {
    case QMENU_ALIGN_RIGHT:
        textout_right_ex(frame, f, text.c_str(), x, line_y, fg, bg);
        break;
    case QMENU_ALIGN_CENTRE:
        textout_centre_ex(frame, f, text.c_str(), x, line_y, fg, bg);
        break;
    case QMENU_ALIGN_JUSTIFY:
        // If the words would need more than w pixels of extra space, the library draws the line
        // left-aligned instead.
        textout_justify_ex(frame, f, text.c_str(), x, x + w, line_y, w, fg, bg);
        break;
    default:
        textout_ex(frame, f, text.c_str(), x, line_y, fg, bg);
        break;
    }
}

void CQMenu::set_font_selected(FONT *f) { font_selected = f; }
void CQMenu::set_font_normal(FONT *f) { font_normal = f; }
void CQMenu::set_fg_normal(int colour) { fg_normal = colour; }
void CQMenu::set_bg_normal(int colour) { bg_normal = colour; }
void CQMenu::set_fg_selected(int colour) { fg_selected = colour; }
void CQMenu::set_bg_selected(int colour) { bg_selected = colour; }

void CQMenu::set_area(int area_x, int area_y, int area_w, int area_h)
{
    x = area_x;
    y = area_y;
    w = area_w;
    h = area_h;
}

void CQMenu::set_destination(BITMAP *bmp) { destination = bmp; }
void CQMenu::set_background(BITMAP *bmp) { background = bmp; }
void CQMenu::set_callback(menu_draw_callback hook) { callback = hook; }

FONT *CQMenu::get_font_selected() const { return font_selected; }
FONT *CQMenu::get_font_normal() const { return font_normal; }
int CQMenu::get_fg_normal() const { return fg_normal; }
int CQMenu::get_bg_normal() const { return bg_normal; }
int CQMenu::get_fg_selected() const { return fg_selected; }
int CQMenu::get_bg_selected() const { return bg_selected; }
int CQMenu::get_x() const { return x; }
int CQMenu::get_y() const { return y; }
int CQMenu::get_w() const { return w; }
int CQMenu::get_h() const { return h; }
BITMAP *CQMenu::get_destination() const { return destination; }
BITMAP *CQMenu::get_background() const { return background; }

// Reads the shared counter once, as an atomic load.
unsigned int CQMenu::current_frame() const
{
    return menu_frame_counter;
}

int CQMenu::get_anim_counter()
{
    return menu_anim_counter;
}

unsigned int CQMenu::get_frame_counter()
{
    return menu_frame_counter;
}
