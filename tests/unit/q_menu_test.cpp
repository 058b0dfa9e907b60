#include "frontend/q_menu.h"
#include "support/scripted_input.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(QMenuWindow, ShowsAPageAroundTheSelection)
{
    struct Case {
        int selection, per_page, count, first, last;
    } cases[] = {
        {0, 4, 10, 0, 4}, {5, 4, 10, 2, 6}, {9, 4, 10, 6, 10},
        // The selected item may fall outside a page this small.
        {3, 2, 10, 1, 3},
        {4, 0, 10, 3, 3},
        {1, 10, 3, 0, 3},
    };
    for (const Case &c : cases) {
        QMenuWindow window = visible_menu_items(c.selection, c.per_page, c.count);
        EXPECT_EQ(window.first, c.first) << "selection " << c.selection << ", " << c.per_page << " a page";
        EXPECT_EQ(window.last, c.last) << "selection " << c.selection << ", " << c.per_page << " a page";
    }
}

class QMenuRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_screen();
        install_keyboard();
        frame = create_bitmap(640, 480);
    }

    void TearDown() override
    {
        set_input_devices(nullptr);
        destroy_bitmap(frame);
    }

    // Runs a menu of `items` items with the scripted player.
    int run(CQMenu &menu, int items, int selected, const std::string &script)
    {
        for (int i = 0; i < items; i++)
            menu.add_item("Item " + std::to_string(i));
        menu.set_destination(frame);
        CScriptedInput player(script);
        set_input_devices(&player);
        int chosen = menu.do_the_menu(selected);
        set_input_devices(nullptr);
        EXPECT_EQ(player.steps_done(), player.step_count()) << script;
        return chosen;
    }

    BITMAP *frame = nullptr;
};

TEST_F(QMenuRun, FixedKeysAndTheConfiguredDevicesSteerAndConfirm)
{
    struct Case {
        int selected;
        const char *script;
        int chosen;
    } cases[] = {
        {2, "ENTER", 2},
        {-1, "ENTER", 0},
        {5, "SPACE", 0},  // one past the last item
        {0, "UP ENTER", 4},
        {4, "DOWN ENTER", 0},
        {0, "DOWN DOWN UP DOWN SPACE", 2},
        // The default bindings: left and right move, A is button 1.
        {0, "RIGHT RIGHT LEFT A", 1},
        // Escape and the mouse wheel (buttons 4 and 5) do nothing.
        {1, "ESC WHEEL idle:2 DOWN ENTER", 2},
    };
    for (const Case &c : cases) {
        CQMenu menu;
        EXPECT_EQ(run(menu, 5, c.selected, c.script), c.chosen) << c.script << " from " << c.selected;
    }
}

TEST_F(QMenuRun, ArrowsEnterAndSpaceWorkWithTheKeyboardSwitchedOffButItsBindingsDoNot)
{
    CQMenu menu;
    menu.use_keyboard = false;
    EXPECT_EQ(run(menu, 5, 0, "A RIGHT DOWN DOWN ENTER"), 2);
}


// A menu on the test's clock: every logic tick reads the joystick once and
// sees the next frame, as on a machine that keeps up with the timer. The stick
// is held up or down for the first `held` ticks, then button 1 alone is pressed.
class HeldStickMenu : public CQMenu, public CInputDevices {
public:
    HeldStickMenu(bool up, unsigned int held) : up(up), held(held) {}

    void poll_keyboard_if_needed() override {}
    bool key_down(int) override { return false; }
    void poll_mouse_if_needed() override {}
    void mouse_mickeys(int *mickey_x, int *mickey_y) override { *mickey_x = *mickey_y = 0; }
    int mouse_buttons() override { return 0; }
    int mouse_wheel() override { return 0; }
    void poll_joysticks() override { frame++; }
    const JOYSTICK_INFO *joystick(int) override
    {
        stick = JOYSTICK_INFO();
        stick.num_buttons = 1;
        (up ? stick.stick[0].axis[1].d1 : stick.stick[0].axis[1].d2) = frame <= held;
        stick.button[0].b = frame > held;
        return &stick;
    }

protected:
    unsigned int current_frame() const override { return frame; }

private:
    bool up;
    unsigned int held;
    unsigned int frame = 0;
    JOYSTICK_INFO stick;
};

TEST_F(QMenuRun, AHeldStickMovesOnceEveryThreeTicksTenItemsASecondEitherWay)
{
    const int items = 40;
    struct Case {
        unsigned int held;
        int moves;
    } cases[] = {
        // The first two ticks are locked; a move locks the next two.
        {2, 0}, {3, 1}, {5, 1}, {6, 2}, {30, 10},
    };
    for (bool up : {false, true}) {
        for (const Case &c : cases) {
            HeldStickMenu menu(up, c.held);
            for (int i = 0; i < items; i++)
                menu.add_item("Item " + std::to_string(i));
            menu.set_destination(frame);
            set_input_devices(&menu);
            // Up from the first item wraps round to the last.
            int expected = up ? (items - c.moves) % items : c.moves;
            EXPECT_EQ(menu.do_the_menu(0), expected) << (up ? "up" : "down") << " for " << c.held << " ticks";
            set_input_devices(nullptr);
        }
    }
}

// Counts the callback's calls and checks what the frame shows.
struct CallbackLog {
    int ticks = 0;
    int frames = 0;
};
CallbackLog callback_log;

void count_calls(CQMenu *, int phase)
{
    if (phase == 1)
        callback_log.ticks++;
    else
        callback_log.frames++;
}

TEST_F(QMenuRun, TheLastFrameShowsTheSelectedItemOnItsBackgroundAndTheCallbackRunsInTicksAndFrames)
{
    CQMenu menu;
    BITMAP *background = create_bitmap(640, 480);
    clear_to_color(background, makecol(0, 80, 0));
    menu.set_background(background);
    menu.set_callback(count_calls);
    menu.spacing = 4;
    menu.set_area(100, 50, 640, 480);
    callback_log = CallbackLog();

    EXPECT_EQ(run(menu, 3, 1, "ENTER"), 1);
    EXPECT_GE(callback_log.ticks, 3);  // two locked ticks, then the confirming one
    EXPECT_GE(callback_log.frames, 1);

    int line = text_height(font) + 4;
    // Left-aligned from x: item 1 on the selected background, item 0 on the picture.
    EXPECT_EQ(getpixel(frame, 101, 50 + line + 1), menu.get_bg_selected());
    EXPECT_EQ(getpixel(frame, 99, 50 + line + 1), makecol(0, 80, 0));
    EXPECT_NE(getpixel(frame, 101, 50 + 1), menu.get_bg_selected());
    destroy_bitmap(background);
}

TEST_F(QMenuRun, ReturningLeavesTheKeyboardBufferEmptyAndTheSharedTimerStopped)
{
    CQMenu menu;
    EXPECT_EQ(run(menu, 2, 0, "ENTER"), 0);
    EXPECT_FALSE(keypressed());
    EXPECT_EQ(CQMenu::get_frame_counter(), 0u);
    EXPECT_EQ(CQMenu::get_anim_counter(), 0);
}

// Each frame waits until three more ticks are owed, as on a slow machine, so
// every tick runs in a burst with others.
void owe_ticks_in_bursts(CQMenu *, int phase)
{
    if (phase != 0)
        return;
    unsigned int start = CQMenu::get_frame_counter();
    while (CQMenu::get_frame_counter() - start < 3)
        rest(1);
}

TEST_F(QMenuRun, AStepAfterAConfirmingKeyWaitsUntilTheMenuHasReturned)
{
    for (const char *confirm : {"ENTER", "SPACE"}) {
        CQMenu menu;
        menu.add_item("Only");
        menu.set_destination(frame);
        menu.set_callback(owe_ticks_in_bursts);
        CScriptedInput player(std::string(confirm) + " mark ENTER");
        bool returned = false;
        bool seen_returned = false;
        player.on_step = [&](const std::string &step) {
            if (step == "mark")
                seen_returned = returned;
        };
        set_input_devices(&player);
        menu.do_the_menu(0);
        returned = true;
        menu.do_the_menu(0);
        set_input_devices(nullptr);
        EXPECT_TRUE(seen_returned) << confirm;
        EXPECT_EQ(player.steps_done(), player.step_count()) << confirm;
    }
}

TEST_F(QMenuRun, AKeyHeldInALockedTickMustBePressedAgain)
{
    CQMenu menu;
    menu.set_callback(owe_ticks_in_bursts);
    // The Enter held in the tick after the first move, in the same burst, is
    // cleared; only the later Down and Enter act. (The two ticks after the
    // menu opens are locked the same way, but on a busy machine they may both
    // be gone before the menu first reads the keys.)
    EXPECT_EQ(run(menu, 3, 0, "DOWN !ENTER DOWN ENTER"), 2);
}

// Each frame waits for the next tick, so that every tick is read as soon as
// the timer counts it.
void one_tick_a_frame(CQMenu *, int phase)
{
    unsigned int start = CQMenu::get_frame_counter();
    while (phase == 0 && CQMenu::get_frame_counter() == start)
        rest(1);
}

TEST_F(QMenuRun, TheNextKeyWaitsForTheLockOfAMoveThatTheMenuSawAFrameLater)
{
    CQMenu menu;
    for (int i = 0; i < 3; i++)
        menu.add_item("Item " + std::to_string(i));
    menu.set_destination(frame);
    menu.set_callback(one_tick_a_frame);
    CScriptedInput player("DOWN DOWN ENTER");
    // In the first move's tick the timer ticks between the player's look at
    // the frame counter and the menu's, as it may on a busy machine.
    bool first = true;
    player.on_step = [&first](const std::string &) {
        unsigned int seen = CQMenu::get_frame_counter();
        while (first && CQMenu::get_frame_counter() == seen)
            rest(1);
        first = false;
    };
    set_input_devices(&player);
    EXPECT_EQ(menu.do_the_menu(0), 2);
    set_input_devices(nullptr);
}

TEST(QMenu, ItemsAreCopiesAndAnIndexOutOfRangeGivesTheFirst)
{
    ensure_allegro();
    CQMenu menu;
    std::string text = "Start";
    EXPECT_EQ(menu.add_item(text), 1);
    text = "changed";
    EXPECT_EQ(menu.add_item("Quit"), 2);
    EXPECT_EQ(menu.get_item_text(0), "Start");
    EXPECT_EQ(menu.get_item_text(1), "Quit");
    EXPECT_EQ(menu.get_item_text(2), "Start");
    EXPECT_EQ(menu.get_item_text(-1), "Start");
    menu.clear_items();
    EXPECT_EQ(menu.item_count(), 0);
}

TEST(QMenu, ConstructionSwitchesEveryDeviceOn)
{
    ensure_allegro();
    CQMenu menu;
    EXPECT_TRUE(menu.use_keyboard);
    EXPECT_TRUE(menu.use_mouse);
    EXPECT_TRUE(menu.use_joystick);
    EXPECT_EQ(menu.alignment, QMENU_ALIGN_LEFT);
    EXPECT_EQ(menu.get_bg_normal(), -1);
    EXPECT_EQ(menu.get_background(), nullptr);
}

TEST(QMenu, AMenuWithoutItemsOrDestinationIsFatal)
{
    ensure_allegro();
    CQMenu empty;
    EXPECT_EXIT(empty.do_the_menu(0), ::testing::ExitedWithCode(255), "CQMenu::do_the_menu\\(\\)\nERROR: no items in menu");
    CQMenu nowhere;
    nowhere.add_item("Quit");
    nowhere.set_destination(nullptr);
    EXPECT_EXIT(nowhere.do_the_menu(0), ::testing::ExitedWithCode(255),
                "ERROR: no destination bitmap to render the menu");
}

}  // namespace
