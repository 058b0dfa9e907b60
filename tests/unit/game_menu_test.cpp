// The front end's screens in the test process, with the game's "gui.dat" and a
// scripted player.

#include "core/trace_log.h"
#include "frontend/game_menu.h"
#include "support/datafile_builder.h"
#include "support/screen_text.h"
#include "support/scripted_input.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LevelFiles, OnlyPlainWritableVisibleFilesOfTheKindAreListed)
{
    ensure_allegro();
    std::string dir = make_temp_dir();
    for (const char *name : {"first.map", "second.map", "tour.fmp", "notes.txt", ".hidden.map", "locked.map"})
        write_file(dir + "/" + name, "x");
    chmod((dir + "/locked.map").c_str(), 0444);
    mkdir((dir + "/folder.map").c_str(), 0755);

    std::vector<std::string> maps = {"first.map", "second.map"};
    // The library asks the system whether the file may be written, and for
    // root every file may.
    if (geteuid() == 0)
        maps.insert(maps.begin() + 1, "locked.map");
    EXPECT_EQ(sorted(list_level_files((dir + "/*.map").c_str())), maps);
    EXPECT_EQ(list_level_files((dir + "/*.fmp").c_str()), (std::vector<std::string>{"tour.fmp"}));
    EXPECT_TRUE(list_level_files((dir + "/missing/*.map").c_str()).empty());
}

TEST(LevelFiles, TheLevelsFolderIsBesideTheProgramWhateverTheCurrentFolder)
{
    ensure_allegro();
    char program[MENU_PATH_SIZE];
    get_executable_name(program, sizeof program);
    std::string expected = std::string(program).substr(0, std::string(program).rfind('/')) + "/levels";

    CurrentDirGuard back;
    ASSERT_EQ(chdir("/"), 0);
    char folder[MENU_PATH_SIZE];
    EXPECT_EQ(std::string(levels_folder(folder)), expected);
}

TEST(LevelFiles, APathIsFormedWholeOrRefused)
{
    ensure_allegro();
    const int full = MENU_PATH_SIZE - 1;  // characters that fit beside the ending zero
    struct Case {
        int folder_length;
        const char *name;
        bool fits;
    } cases[] = {
        {full - 2, "m", true},
        {full - 2, "mm", false},
        // Two bytes a character: counted in characters alone the cut path looks whole.
        {full - 4, "\xc3\xa9\xc3\xa9", false},
        {full - 4, "\xc3\xa9", true},
    };
    for (const Case &c : cases) {
        const std::string folder(c.folder_length, 'f');
        char path[MENU_PATH_SIZE];
        EXPECT_EQ(format_path(path, "%s/%s", folder.c_str(), c.name), c.fits) << c.name;
        if (c.fits) {
            EXPECT_EQ(std::string(path), folder + "/" + c.name);
        }
    }
}

TEST(PaintMenuBackground, PaintsThePictureOncePerFrameOnly)
{
    ensure_screen();
    CQMenu menu;
    BITMAP *back = create_bitmap(640, 480);
    menu.set_background(back);

    clear_to_color(back, makecol(9, 9, 9));
    menu_picture = nullptr;
    paint_menu_background(&menu, 1);
    EXPECT_EQ(getpixel(back, 5, 5), makecol(9, 9, 9));
    paint_menu_background(&menu, 0);
    EXPECT_EQ(getpixel(back, 5, 5), makecol(0, 0, 0));

    BITMAP *picture = create_bitmap(20, 20);
    clear_to_color(picture, makecol(200, 0, 0));
    menu_picture = picture;
    paint_menu_background(&menu, 0);
    EXPECT_EQ(getpixel(back, 5, 5), makecol(200, 0, 0));
    EXPECT_EQ(getpixel(back, 25, 25), makecol(0, 0, 0));  // only the picture's area
    menu_picture = nullptr;

    menu.set_background(nullptr);
    paint_menu_background(&menu, 0);  // nothing to paint into
    destroy_bitmap(picture);
    destroy_bitmap(back);
}

TEST(PlayerConfiguration, ASaveThatFailsSaysSoInTheTraceAndTheGameGoesOn)
{
    ensure_allegro();
    CurrentDirGuard back;
    ASSERT_EQ(chdir(make_temp_dir().c_str()), 0);
    // A folder where the file belongs takes no file, whoever runs the test.
    ASSERT_EQ(mkdir("rolvi.cfg", 0755), 0);
    trace_disabled = false;
    CInputController controller;
    save_player_configuration(controller);
    trace_disabled = true;
    EXPECT_EQ(read_file("tracelog.txt"), "save_player_configuration(): can't save rolvi.cfg: Is a directory\n");
}

// A file the library writes back otherwise than it read it changes at every
// save. The library adds a setting after the lines that follow its section's
// header, up to an empty line: with the next section's header right after,
// the settings landed in that section, were not found there, and were added
// again at every save. It writes a new section without an empty line before
// it after a setting without a value. And it writes nothing between a word in
// brackets and the rest of its line, which then reads otherwise.
TEST(PlayerConfiguration, ASaveIsReadBackAndTheNextSaveWritesTheSameBytes)
{
    ensure_allegro();
    CurrentDirGuard back;
    ASSERT_EQ(chdir(make_temp_dir().c_str()), 0);
    for (const std::string &given : {read_file(damaged_file("cfg_grows_each_save.cfg")),
                                     std::string("[ROLVI_CONTROLLER]\nuse_mouse = 0\n[OTHER]\nx = 1\n"),
                                     std::string("[OTHER]\nx =\n"), std::string("[ROLVI _CONTROLLER]\nuse_mouse = 0\n"),
                                     std::string("[ROLVI_CONTROLLER]\nuse_mouse = 0\n[ROLVI =_CONTROLLER]\n")}) {
        write_file("rolvi.cfg", given);
        CInputController controller;
        load_player_configuration(controller);
        controller.set_key(KEY_W, 0);
        save_player_configuration(controller);
        const std::string first = read_file("rolvi.cfg");
        save_player_configuration(controller);
        EXPECT_EQ(read_file("rolvi.cfg"), first) << given;

        CInputController read_back;
        load_player_configuration(read_back);
        EXPECT_EQ(read_back.get_key(0), KEY_W) << given;
    }
    set_config_data("", 0);
}

// Holds the script's "mark" steps back until the menu has drawn two frames
// since the step came up, so what a mark sees on the screen is the menu as it
// is now: a menu draws one last frame after the tick that confirmed it, and
// only the frame after that is surely the next menu's. A frame shows by
// covering a pixel of the screen that is marked for it.
class FramesAfterMark {
public:
    bool operator()(const std::string &step)
    {
        if (step != "mark")
            return true;
        if (marked && getpixel(screen, 0, 0) == marker())
            return false;
        if (marked)
            frames_seen++;
        if (frames_seen == 2) {
            marked = false;
            frames_seen = 0;
            return true;
        }
        putpixel(screen, 0, 0, marker());
        marked = true;
        return false;
    }

    // A colour that neither the menu picture nor a black background has there.
    static int marker() { return makecol(1, 2, 3); }

private:
    bool marked = false;
    int frames_seen = 0;
};

// A current folder of its own holding a link to the game's "gui.dat", where
// "rolvi.cfg" is written.
class GameMenuScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_screen();
        install_keyboard();
        std::string dir = make_temp_dir();
        ASSERT_TRUE(link_game_files(dir, {"gui.dat"}));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        game_menu.reset(new CGameMenu);
        game_menu->load_menu_data();
    }

    void TearDown() override
    {
        if (medium)
            unload_datafile_object(medium);
        set_input_devices(nullptr);
        game_menu->release_menu_data();
        game_menu.reset();
    }

    std::string config() { return file_exists("rolvi.cfg") ? read_file("rolvi.cfg") : "(none)"; }

    // The options' and file lists' font, for reading the screen.
    FONT *medium_font()
    {
        if (!medium)
            medium = load_datafile_object("gui.dat", "MENU_FONT_MEDIUM");
        if (!medium)
            ADD_FAILURE() << "gui.dat has no MENU_FONT_MEDIUM";
        return medium ? (FONT *)medium->dat : font;
    }

    CurrentDirGuard back;
    DATAFILE *medium = nullptr;
    std::unique_ptr<CGameMenu> game_menu;  // built once the library runs
};

TEST_F(GameMenuScreens, OptionsSaveTheBallsSettingsAfterEveryChoice)
{
    write_file("rolvi.cfg", "[ROLVI_CONTROLLER]\nuse_mouse = 0\n");
    CInputController &ball = game_menu->get_game_kernel().ball.controller;
    ball.use_mouse = true;

    // Keyboard off, keyboard on, mouse on, return; each mark takes the file
    // that the choice before it wrote, and removes it.
    CScriptedInput player("ENTER mark ENTER mark DOWN DOWN ENTER mark DOWN DOWN DOWN DOWN ENTER");
    std::vector<std::string> seen;
    player.on_step = [&](const std::string &step) {
        if (step == "mark") {
            seen.push_back(config());
            remove("rolvi.cfg");
        }
    };
    set_input_devices(&player);
    game_menu->do_options_menu();
    set_input_devices(nullptr);
    EXPECT_EQ(player.steps_done(), player.step_count());

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find("use_keyboard = 0"), std::string::npos) << seen[0];
    // Entering reloads the ball's settings from the file: the mouse stays off.
    EXPECT_NE(seen[0].find("use_mouse = 0"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("use_keyboard = 1"), std::string::npos) << seen[1];
    EXPECT_NE(seen[2].find("use_mouse = 1"), std::string::npos) << seen[2];
    // "< Return >" saves too.
    std::string last = config();
    EXPECT_NE(last.find("use_mouse = 1"), std::string::npos) << last;
    EXPECT_TRUE(ball.use_mouse);
    EXPECT_TRUE(ball.use_keyboard);
}

TEST_F(GameMenuScreens, ReturnAloneStillSavesWhatTheFileHeld)
{
    write_file("rolvi.cfg", "[ROLVI_CONTROLLER]\nuse_joystick = 1\nmouse_sens = 25\n");
    CScriptedInput player("UP ENTER");
    set_input_devices(&player);
    game_menu->do_options_menu();
    set_input_devices(nullptr);

    std::string saved = config();
    EXPECT_NE(saved.find("use_joystick = 1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("mouse_sens = 25"), std::string::npos) << saved;
    EXPECT_NE(saved.find("key_val_14 = "), std::string::npos) << saved;
    EXPECT_EQ(game_menu->get_game_kernel().ball.controller.get_mouse_sensitivity(), 25);
}

TEST_F(GameMenuScreens, TheSwitchTextsFollowTheBallsSettings)
{
    write_file("rolvi.cfg", "[ROLVI_CONTROLLER]\nuse_keyboard = 1\nuse_mouse = 0\nuse_joystick = 1\n");
    ASSERT_NE(getpixel(menu_picture, 0, 0), FramesAfterMark::marker());
    FONT *medium = medium_font();
    const int row = text_height(medium) + 5;

    // Each mark sees the three switches; each flip changes its own text only.
    CScriptedInput player("mark ENTER mark DOWN DOWN ENTER mark DOWN DOWN ENTER mark DOWN DOWN ENTER");
    const char *expected[][3] = {
        {"Keyboard is ON", "Mouse is OFF", "Joystick is ON"},
        {"Keyboard is OFF", "Mouse is OFF", "Joystick is ON"},
        {"Keyboard is OFF", "Mouse is ON", "Joystick is ON"},
        {"Keyboard is OFF", "Mouse is ON", "Joystick is OFF"},
    };
    const int selected[] = {0, 0, 2, 4};  // the item last confirmed stays selected
    int marks = 0;
    player.may_take = FramesAfterMark();
    player.on_step = [&](const std::string &step) {
        if (step != "mark" || marks >= 4)
            return;
        for (int i = 0; i < 3; i++) {
            int item = 2 * i;
            int colour = item == selected[marks] ? makecol(255, 255, 255) : makecol(128, 128, 128);
            EXPECT_TRUE(shows_centred_text(screen, medium, expected[marks][i], SCREEN_W / 2, 100 + item * row, colour))
                << "mark " << marks << ": " << expected[marks][i];
        }
        marks++;
    };
    set_input_devices(&player);
    game_menu->do_options_menu();
    set_input_devices(nullptr);
    EXPECT_EQ(marks, 4);
    EXPECT_EQ(player.steps_done(), player.step_count());
}

TEST_F(GameMenuScreens, EachSetUpItemOpensItsOwnScreen)
{
    // The same keys answer every screen, and each screen leaves its own mark.
    // The keyboard screen comes last: it takes all the keys, so none is left
    // to be typed after the test.
    CInputController &ball = game_menu->get_game_kernel().ball.controller;
    struct Case {
        int item;
        int up_key, sensitivity, stick;
    } cases[] = {
        {3, KEY_UP, 30, 0},   // mouse: sensitivity of key 2
        {5, KEY_UP, 10, 1},   // joystick: the second of two
        {1, KEY_2, 10, 0},    // keyboard: the 2 key is "up"
    };
    const int saved_joysticks = num_joysticks;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        remove("rolvi.cfg");
        num_joysticks = 2;
        ball.set_key(KEY_UP, 0);
        ball.set_mouse_sensitivity(10);
        ball.set_joystick_number(0);

        std::string script;
        for (int i = 0; i < c.item; i++)
            script += "DOWN ";
        script += "ENTER+type:2,A,A,A,A";
        for (int i = c.item; i < 6; i++)
            script += " DOWN";
        script += " ENTER";
        CScriptedInput player(script);
        set_input_devices(&player);
        game_menu->do_options_menu();
        set_input_devices(nullptr);
        num_joysticks = saved_joysticks;

        EXPECT_EQ(player.steps_done(), player.step_count());
        EXPECT_EQ(ball.get_key(0), c.up_key);
        EXPECT_EQ(ball.get_mouse_sensitivity(), c.sensitivity);
        EXPECT_EQ(ball.get_joystick_number(), c.stick);
    }
}

TEST_F(GameMenuScreens, WithoutLevelFilesTheSelectorShowsItsNotice)
{
    // The levels folder beside the test program holds no campaign.
    FONT *medium = medium_font();
    CScriptedInput player("ENTER mark ENTER");
    bool seen = false;
    player.may_take = FramesAfterMark();
    player.on_step = [&](const std::string &step) {
        if (step == "mark")
            seen = shows_centred_text(screen, medium, "ERROR: NO FILE AVAILABLE!", 320, 100, makecol(255, 255, 255));
    };
    set_input_devices(&player);
    game_menu->do_file_level_selector();
    set_input_devices(nullptr);
    EXPECT_EQ(player.steps_done(), player.step_count());
    EXPECT_TRUE(seen);
}

TEST_F(GameMenuScreens, TheCreditsRunUntilAKeyAndLeaveNoKeyBehind)
{
    simulate_keypress(KEY_Q << 8 | 'q');  // before the screen: cleared, no end
    type_keys_later("SPACE");
    game_menu->do_about_stuff();
    EXPECT_FALSE(typed_keys_waiting()) << "the credits ended before SPACE came";
    EXPECT_FALSE(keypressed());
}

// The editor's keyboard as a player who leaves at once: Esc, then Y for the
// question whether to leave.
class LeavingPlayer : public CEditorInput {
public:
    bool key_down(int scancode) override
    {
        if (scancode != KEY_ESC)
            return false;
        asked_to_leave = true;
        type_keys_later("Y");
        return true;
    }
    bool shift_held() override { return false; }
    bool key_waiting() override { return true; }
    int read_key() override { return KEY_ENTER << 8; }
    void clear_keys() override {}
    int buttons() override { return 0; }
    int pointer_x() override { return 0; }
    int pointer_y() override { return 0; }
    int wheel() override { return 0; }
    void poll() override {}
    void wait_for_buttons_released() override {}

    bool asked_to_leave = false;
};

TEST(MainMenuChoices, MapEditorOpensTheEditorAndLeadsBackToTheMenu)
{
    ensure_screen();
    ensure_scene();
    install_keyboard();
    CurrentDirGuard back;
    std::string dir = make_temp_dir();
    ASSERT_TRUE(link_game_files(dir, {"gui.dat", "tileset.dat", "backgr.dat"}));
    ASSERT_EQ(chdir(dir.c_str()), 0);

    CGameMenu game_menu;
    LeavingPlayer hands;
    game_menu.get_editor().set_input(&hands);
    // "Map editor", then from the first item up to "Quit" and Y.
    CScriptedInput player("DOWN DOWN DOWN ENTER UP ENTER+type:Y");
    set_input_devices(&player);
    game_menu.do_main_menu();
    set_input_devices(nullptr);

    EXPECT_TRUE(hands.asked_to_leave);
    EXPECT_EQ(player.steps_done(), player.step_count());
    EXPECT_FALSE(typed_keys_waiting());
}

}  // namespace
