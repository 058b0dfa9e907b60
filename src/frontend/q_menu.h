#pragma once

#include "core/input_controller.h"

#include <allegro.h>

#include <string>
#include <vector>

// How the item texts stand against the area's x.
const int QMENU_ALIGN_LEFT = 0;     // start at x (also every value not listed here)
const int QMENU_ALIGN_RIGHT = 1;    // end at x
const int QMENU_ALIGN_CENTRE = 2;   // centred on x
const int QMENU_ALIGN_JUSTIFY = 3;  // spread from x to x + w

class CQMenu;

// The library's text background for text drawn without one of its own (-1
// transparent). The library marks the call as old; the menus still keep it
// right for whoever draws after them.
void set_text_mode(int mode);

// The owner's hook: phase 1 once in every logic tick, phase 0 once in every
// frame, after the background has been copied into the frame.
typedef void (*menu_draw_callback)(CQMenu *menu, int phase);

// The rows of a menu that show for a selection: [first, last).
struct QMenuWindow {
    int first;
    int last;
};
QMenuWindow visible_menu_items(int selection, int items_per_page, int item_count);

// A vertical text menu steered by the player's configured devices and by the
// fixed keys Up, Down, Enter and Space. It has no cancel key: every menu ends
// with an item of its own that leads back.
class CQMenu : public CInputController {
public:
    CQMenu();
    virtual ~CQMenu();

    int spacing;    // extra pixels between two lines
    int alignment;  // a QMENU_ALIGN_ value

    int add_item(const std::string &text);
    void clear_items();
    int item_count() const;
    std::string get_item_text(int i) const;  // item 0 for an index out of range

    // Blocks until an item is confirmed, and returns its index. Fatal without
    // items or without a destination.
    int do_the_menu(int selected);

    void set_font_selected(FONT *f);
    void set_font_normal(FONT *f);
    void set_fg_normal(int colour);
    void set_bg_normal(int colour);
    void set_fg_selected(int colour);
    void set_bg_selected(int colour);
    void set_area(int x, int y, int w, int h);
    void set_destination(BITMAP *bmp);
    void set_background(BITMAP *bmp);
    void set_callback(menu_draw_callback hook);

    FONT *get_font_selected() const;
    FONT *get_font_normal() const;
    int get_fg_normal() const;
    int get_bg_normal() const;
    int get_fg_selected() const;
    int get_bg_selected() const;
    int get_x() const;
    int get_y() const;
    int get_w() const;
    int get_h() const;
    BITMAP *get_destination() const;
    BITMAP *get_background() const;

    // The counters of the timer shared by all menus.
    static int get_anim_counter();
    static unsigned int get_frame_counter();

protected:
    // The shared timer's frame counter as a logic tick reads it; a test may
    // stand in for the clock.
    virtual unsigned int current_frame() const;

private:
    // One logic tick; true when it confirmed the menu.
    bool run_logic_tick(int &selection, unsigned int &last_move_frame);
    void draw_frame(BITMAP *frame, int selection, int items_per_page);
    void draw_item(BITMAP *frame, const std::string &text, bool selected, int line_y);

    FONT *font_selected;
    FONT *font_normal;
    int fg_normal;
    int bg_normal;
    int fg_selected;
    int bg_selected;
    int x, y, w, h;
    BITMAP *destination;
    BITMAP *background;
    menu_draw_callback callback;
    std::vector<std::string> items;
};
