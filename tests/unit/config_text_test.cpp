#include "core/config/config_settings.h"
#include "core/config/config_text.h"

#include "core/input_controller.h"
#include "core/trace_log.h"
#include "frontend/game_menu.h"
#include "support/file_trouble.h"
#include "support/fresh_file_systems.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The smallest text known to send the library's reader round for good.
const std::string ENDLESS_FOR_THE_LIBRARY("\xff\xa0\xb9\xb9\xb9\xb9\xb9\xb9", 8);

std::string repeated(const std::string &piece, int times)
{
    std::string text;
    for (int i = 0; i < times; i++)
        text += piece;
    return text;
}

const std::string EURO = "\xE2\x82\xAC", CLEF = "\xF0\x9D\x84\x9E", EARTH = "\xE5\x9C\xB0";

TEST(CleanConfigText, LeavesOutExactlyTheBytesThatAreNoValidUtf8)
{
    struct Case {
        std::string given, kept;
        size_t left_out;
        std::vector<int> lines;
    } cases[] = {
        {"[A]\r\nx = 1\n# note\n\n", "[A]\nx = 1\n# note\n\n", 0, {}},
        // A left-out byte between two line breaks that would pair leaves them two lines.
        {"x = 1\r\xFF\ny = 2", "x = 1\n\ny = 2", 1, {2}},
        {"\xEF\xBB\xBF[A]\nx = 1\n", "[A]\nx = 1\n", 0, {}},  // a byte-order mark
        {"name = caf\xC3\xA9 \xE2\x98\x83 \xF0\x9D\x84\x9E\n", "name = caf\xC3\xA9 \xE2\x98\x83 \xF0\x9D\x84\x9E\n", 0, {}},
        {ENDLESS_FOR_THE_LIBRARY, "", 8, {1}},
        {"a = 1\nb = caf\xE9\nc = 3\xFE\n", "a = 1\nb = caf\nc = 3\n", 2, {2, 3}},
        {"x = \xE2\x82", "x = ", 2, {1}},                             // cut at the end
        {"x = \xE2\x82y", "x = y", 2, {1}},                           // cut before the next character
        // overlong forms, a surrogate, a character above U+10FFFF
        {"\xC0\xAF\xE0\x80\xAF\xF0\x82\x82\xAC\xED\xA0\x80\xF4\x90\x80\x80!", "!", 16, {1}},
        {"\x80\xBF\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80", "", 13, {1}},
        {std::string("a\0b", 3), std::string("a\0b", 3), 0, {}},
    };
    for (const Case &c : cases) {
        CleanConfigText clean = clean_config_text(c.given.data(), c.given.size());
        EXPECT_EQ(clean.text, c.kept) << c.given;
        EXPECT_EQ(clean.bytes_left_out, c.left_out) << c.given;
        EXPECT_EQ(clean.lines, c.lines) << c.given;
    }
    EXPECT_EQ(clean_config_text(nullptr, 0).text, "");
    // Nothing past the given size is read, even where it would complete a character.
    const std::string euro = "x = " + EURO;
    EXPECT_EQ(clean_config_text(euro.data(), euro.size() - 1).text, "x = ");
}

// The library copies each line into a buffer of 256 bytes, doubled (512, ...)
// when no more than one byte is left before the next character. A character
// that would pass the buffer's end, or fill it as the line ends, reaches the
// library as a one-byte stand-in.
TEST(CleanConfigText, OnlyACharacterThatWouldPassTheLibrarysLineBufferGetsAStandIn)
{
    const std::string a253(253, 'a'), a254(254, 'a'), a510(510, 'a'), e_acute = "\xC3\xA9";
    const std::string ideographic_space = "\xE3\x80\x80";
    struct Case {
        std::string given, given_to_library;
    } cases[] = {
        {std::string(252, 'a') + EURO + "\n", std::string(252, 'a') + EURO + "\n"},
        {a253 + EURO + "\n", a253 + "?\n"},
        {a254 + EURO + "b", a254 + "?b"},
        {"x\n" + a253 + EURO + "b", "x\n" + a253 + EURO + "b"},
        {a253 + CLEF + "\r" + a254 + e_acute, a253 + "?\n" + a254 + "?"},
        // A pair of line breaks ends one line.
        {"x\r\n\n\r" + a253 + EURO, "x\n\n" + a253 + "?"},
        {a510 + EURO + "\n", a510 + "?\n"},
        // Doubled in time, with one byte left: the first character past 255
        // and past 511 bytes.
        {std::string(255, 'a') + e_acute + "b", std::string(255, 'a') + e_acute + "b"},
        {std::string(511, 'a') + EURO, std::string(511, 'a') + EURO},
        // After the stand-in the buffer grows as before: one character alone
        // is kept from the library.
        {"# " + repeated(EARTH, 100), "# " + repeated(EARTH, 84) + "?" + repeated(EARTH, 15)},
        // A blank for a blank, so that the line's words stay as they are.
        {a253 + ideographic_space + "\n", a253 + " \n"},
    };
    for (const Case &c : cases) {
        CleanConfigText clean = clean_config_text(c.given.data(), c.given.size());
        EXPECT_EQ(clean.text, c.given_to_library) << c.given;
        EXPECT_EQ(clean.bytes_left_out, 0u) << c.given;
    }
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        trace_disabled = true;
        set_config_data("", 0);
    }

    std::string trace() { return file_exists("tracelog.txt") ? read_file("tracelog.txt") : ""; }

    CurrentDirGuard back;
    const std::string dir = make_temp_dir();
};

TEST_F(ConfigFileTest, AGoodFileIsReadAsTheLibraryReadsIt)
{
    const std::string text = "# settings\r\nglobal = 7\r\n[ROLVI_CONTROLLER]\nuse_mouse = 0\nname =  caf\xC3\xA9  \n"
                             "key_val_0=84\n[Other]\nx = a b # c\n";
    write_file("rolvi.cfg", text);
    trace_disabled = false;

    use_config_file("rolvi.cfg");
    std::vector<std::string> ours;
    for (auto key : {"global", "use_mouse", "name", "key_val_0", "x"})
        for (auto section : {"", "ROLVI_CONTROLLER", "Other"})
            ours.push_back(get_config_string(section, key, "(none)"));

    set_config_file("rolvi.cfg");
    std::vector<std::string> library;
    for (auto key : {"global", "use_mouse", "name", "key_val_0", "x"})
        for (auto section : {"", "ROLVI_CONTROLLER", "Other"})
            library.push_back(get_config_string(section, key, "(none)"));
    set_config_data("", 0);

    EXPECT_EQ(ours, library);
    EXPECT_EQ(trace(), "");
}

TEST_F(ConfigFileTest, BadBytesAreLeftOutTheOtherSettingsApplyAndTheTraceSaysSo)
{
    write_file("rolvi.cfg", "[ROLVI_CONTROLLER]\nuse_mouse = 0\n" + ENDLESS_FOR_THE_LIBRARY + "\nmouse_sens = 25\n");
    trace_disabled = false;

    use_config_file("rolvi.cfg");
    EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "use_mouse", -1), 0);
    EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "mouse_sens", -1), 25);
    EXPECT_EQ(trace(), "rolvi.cfg: left out 8 bytes that the library cannot read as text, on line 3\n");

    // The tile set's text comes from memory and is read the same way.
    const std::string tile_text = "[TILE_1]\nsolid = 1\xFF\n";
    use_config_text(tile_text.data(), tile_text.size(), "TILE_SET_CFG_TXT");
    EXPECT_EQ(get_config_int("TILE_1", "solid", -1), 1);
    EXPECT_NE(trace().find("TILE_SET_CFG_TXT: left out 1 byte that the library cannot read as text, on line 2"),
              std::string::npos)
        << trace();
}

// The edit of the cases below: the mouse switched on, the keyboard left on,
// the mouse's sensitivity 25.
void switch_the_mouse_on()
{
    set_config_int("ROLVI_CONTROLLER", "use_mouse", 1);
    set_config_int("ROLVI_CONTROLLER", "use_keyboard", 1);
    set_config_int("ROLVI_CONTROLLER", "mouse_sens", 25);
}

// Only the value of a setting that changed is rewritten, and a missing one
// goes after the last setting of its section: every other byte stays.
TEST_F(ConfigFileTest, ASaveRewritesOnlyTheValuesThatChanged)
{
    struct Case {
        std::string given, saved;
    } cases[] = {
        // Line breaks, blanks, bytes that are not UTF-8 and lines of other
        // settings stay.
        {"\t[OTHER]\r\n\tname\t=  Jos\xE9 # Latin-1\r\n\r\n[ROLVI_CONTROLLER]\r\nuse_mouse=0   \r\n"
         "  use_keyboard =\t1\r\nmouse_sens\t25\r\n",
         "\t[OTHER]\r\n\tname\t=  Jos\xE9 # Latin-1\r\n\r\n[ROLVI_CONTROLLER]\r\nuse_mouse=1   \r\n"
         "  use_keyboard =\t1\r\nmouse_sens\t25\r\n"},
        {"[ROLVI_CONTROLLER]\ruse_mouse = 1\ruse_keyboard = 1\r# mine\r\r[OTHER]\rx = 1",
         "[ROLVI_CONTROLLER]\ruse_mouse = 1\ruse_keyboard = 1\rmouse_sens = 25\r# mine\r\r[OTHER]\rx = 1"},
        // A missing section goes at the end, after an empty line.
        {"[OTHER]\r\nx = 1",
         "[OTHER]\r\nx = 1\r\n\r\n[ROLVI_CONTROLLER]\r\nuse_mouse = 1\r\nuse_keyboard = 1\r\nmouse_sens = 25\r\n"},
        {"", "[ROLVI_CONTROLLER]\nuse_mouse = 1\nuse_keyboard = 1\nmouse_sens = 25\n"},
        // Where the library reads a setting: under its section's header in
        // any case, on the first line of its name, in a section split over
        // several headers. A name alone gets its value.
        {"[rolvi_controller]\nuse_mouse\nUSE_KEYBOARD = 1\nuse_keyboard = 0\nmouse_sens = 3\n[OTHER]\n"
         "[ROLVI_CONTROLLER]\nmouse_sens = 4\n",
         "[rolvi_controller]\nuse_mouse = 1\nUSE_KEYBOARD = 1\nuse_keyboard = 0\nmouse_sens = 25\n[OTHER]\n"
         "[ROLVI_CONTROLLER]\nmouse_sens = 4\n"},
        {"[ROLVI_CONTROLLER]\nuse_keyboard = 1\n[OTHER]\n[ROLVI_CONTROLLER]\nmouse_sens = 4\n# end\n",
         "[ROLVI_CONTROLLER]\nuse_keyboard = 1\n[OTHER]\n[ROLVI_CONTROLLER]\nmouse_sens = 25\nuse_mouse = 1\n# end\n"},
    };
    for (const Case &c : cases) {
        write_file("rolvi.cfg", c.given);
        ASSERT_EQ(edit_config_file("rolvi.cfg", switch_the_mouse_on), 0) << c.given;
        EXPECT_EQ(read_file("rolvi.cfg"), c.saved) << c.given;
        use_config_file("rolvi.cfg");
        EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "use_mouse", 0), 1) << c.given;
        EXPECT_EQ(get_config_int("ROLVI_CONTROLLER", "mouse_sens", 0), 25) << c.given;
    }

}

// The library reads no note after a value: in "spr = wall # picture" the
// value is "wall # picture". A save rewrites the whole of it wherever that is
// not what was set, and keeps the indent, the spacing around '=', the
// trailing blanks and the line break.
TEST_F(ConfigFileTest, ANoteAfterAValueIsPartOfTheValueASaveSets)
{
    struct Case {
        std::string line, set, saved;
    } cases[] = {
        {"spr = my_wall # picture\n", "TILE_STONE_BMP", "spr = TILE_STONE_BMP\n"},
        {"spr = old # note\n", "old", "spr = old\n"},
        {"\tspr\t=\told  #note \t\r\n", "new", "\tspr\t=\tnew \t\r\n"},
        {"spr=#picture", "wall", "spr=wall"},
        {"spr = a # b\n", "a # b", "spr = a # b\n"},
        {"spr = old\n", "old # new", "spr = old # new\n"},
    };
    for (const Case &c : cases) {
        write_file("TILE_SET_CFG.TXT", "[TILE_1]\n" + c.line);
        ASSERT_EQ(edit_config_file("TILE_SET_CFG.TXT", [&] { set_config_string("TILE_1", "spr", c.set.c_str()); }), 0)
            << c.line;
        EXPECT_EQ(read_file("TILE_SET_CFG.TXT"), "[TILE_1]\n" + c.saved) << c.line;
        set_config_file("TILE_SET_CFG.TXT");
        EXPECT_STREQ(get_config_string("TILE_1", "spr", ""), c.set.c_str()) << c.line;
    }
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The options menu saves after every screen, "< Return >" with nothing
// changed too: the file, its inode and its time stay.
TEST_F(ConfigFileTest, ASaveThatChangesNoValueWritesNothing)
{
    CInputController defaults;
    save_player_configuration(defaults);
    // As an editor of the player's left it.
    std::string text = "# caf\xE9\r\n" + replaced(replaced(read_file("rolvi.cfg"), "\n", "\r\n"), " = ", "\t=  ");
    // Blanks after a value are no part of it.
    text = replaced(text, "use_mouse\t=  1", "use_mouse = 1 \t ");
    ASSERT_NE(text.find("1 \t "), std::string::npos) << text;
    write_file("rolvi.cfg", text);
    const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "rolvi.cfg", long_ago, 0), 0);
    struct stat before;
    ASSERT_EQ(stat("rolvi.cfg", &before), 0);

    CInputController controller;
    load_player_configuration(controller);
    save_player_configuration(controller);
    struct stat after;
    ASSERT_EQ(stat("rolvi.cfg", &after), 0);
    EXPECT_EQ(read_file("rolvi.cfg"), text);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, long_ago[1].tv_sec);
}

// As Windows editors write it, a byte-order mark before the first section.
TEST_F(ConfigFileTest, AByteOrderMarkIsReadPastAndKept)
{
    const std::string mark = "\xEF\xBB\xBF";
    write_file("rolvi.cfg", mark + "[ROLVI_CONTROLLER]\r\nkey_val_0 = 23\r\nuse_mouse = 0\r\n");
    CInputController controller;
    load_player_configuration(controller);
    EXPECT_EQ(controller.get_key(0), 23);
    controller.set_use_mouse(true);
    save_player_configuration(controller);

    const std::string saved = read_file("rolvi.cfg");
    const std::string kept = mark + "[ROLVI_CONTROLLER]\r\nkey_val_0 = 23\r\nuse_mouse = 1\r\n";
    EXPECT_EQ(saved.substr(0, kept.size()), kept);
    EXPECT_EQ(saved.find("[ROLVI_CONTROLLER]", kept.size()), std::string::npos) << saved;
    CInputController read_back;
    load_player_configuration(read_back);
    EXPECT_EQ(read_back.get_key(0), 23);
    EXPECT_TRUE(read_back.use_mouse);
}

// Opened as a file, a FIFO would keep the game waiting for a writer, and a
// device may never end (/dev/zero); /dev/null stands for the devices here.
TEST_F(ConfigFileTest, AFileThatIsNoRegularFileIsNeitherWaitedOnNorRead)
{
    ASSERT_EQ(mkfifo("rolvi.cfg", 0600), 0);
    ASSERT_EQ(symlink("/dev/null", "device.cfg"), 0);
    trace_disabled = false;
    CInputController controller;
    load_player_configuration(controller);
    EXPECT_EQ(controller.get_key(0), CInputController().get_key(0));
    use_config_file("device.cfg");
    EXPECT_EQ(trace(), "rolvi.cfg: not read, as it is no regular file\n"
                       "device.cfg: not read, as it is no regular file\n");

    EXPECT_EQ(edit_config_file("rolvi.cfg", switch_the_mouse_on), EINVAL);
    struct stat info;
    ASSERT_EQ(stat("rolvi.cfg", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Taken for the file's end, a failed read would make the few settings that
// the edit writes the whole file.
TEST_F(ConfigFileTest, AReadThatFailsIsAFailedEditAndTheFileStaysByteForByte)
{
    const std::string old = "# mine\n[ROLVI_CONTROLLER]\nuse_mouse = 0\nkey_val_0 = 23\n";
    write_file("rolvi.cfg", old);
    int result = run_with_failing_call("read", EIO, [] { return edit_config_file("rolvi.cfg", switch_the_mouse_on); });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << "needs a seccomp filter";
    EXPECT_EQ(result, EIO);
    EXPECT_EQ(read_file("rolvi.cfg"), old);
}

// However a write fails, the save fails with it and the file stays as it was.
TEST_F(ConfigFileTest, AWriteThatFailsIsAFailedSaveAndTheFileStays)
{
    const std::string old = "# mine\n[ROLVI_CONTROLLER]\nuse_mouse = 0\n";
    write_file("rolvi.cfg", old);
    for (int error : {EIO, ENOSPC, ENOMEM}) {
        int result =
            run_with_failing_call("write", error, [] { return edit_config_file("rolvi.cfg", switch_the_mouse_on); });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << "needs a seccomp filter";
        EXPECT_EQ(result, error) << std::strerror(error);
        EXPECT_EQ(read_file("rolvi.cfg"), old) << std::strerror(error);
    }
}

// The settings are edited in memory, with no file of their own: a save never
// reports success for settings it did not write, with /proc or without it.
TEST_F(ConfigFileTest, ASaveWithoutProcSavesTheSettingsOrSaysItFailed)
{
    const std::string old = "[ROLVI_CONTROLLER]\nuse_mouse = 0\n";
    write_file("rolvi.cfg", old);
    const int SAVED = 0, SILENTLY_LOST = 1, FAILED_AND_KEPT = 2, FAILED_AND_CHANGED = 3;
    int result = run_on_fresh_file_system("tmpfs", "/proc", 64 * 1024, [&] {
        if (access("/proc/self", F_OK) == 0)
            return TROUBLE_NOT_MADE;
        int error = edit_config_file("rolvi.cfg", switch_the_mouse_on);
        use_config_file("rolvi.cfg");
        if (error == 0)
            return get_config_int("ROLVI_CONTROLLER", "mouse_sens", 0) == 25 ? SAVED : SILENTLY_LOST;
        return read_file("rolvi.cfg") == old ? FAILED_AND_KEPT : FAILED_AND_CHANGED;
    });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_ROOT_TO_MOUNT << " a file system over /proc";
    EXPECT_TRUE(result == SAVED || result == FAILED_AND_KEPT) << result;
}

std::string header_of(const std::string &section)
{
    return section.empty() ? section : "[" + section + "]";
}

// Files pieced together from lines that the library reads in odd ways, and
// edits of settings old and new: what a save wrote reads back as the edit
// left the settings, and the settings it did not change as they were.
TEST_F(ConfigFileTest, WhatASaveWroteReadsBackAsTheEditLeftTheSettings)
{
    const std::vector<std::string> pieces = {
        "[A]", "[a]", "[B] b", "\t[B]", "[C", "x = 1", "X=2", "x", "y = 3 # n", "  y\t=\t4", "# c", "", " ", "z = a b",
        "=5", "w = #v", "\xFF", "x = caf\xC3\xA9", std::string("q = 1\0z", 7), "z = = 6", "[A]x = 7", "n\xE9 = 1",
        "y = " + std::string(250, 'v') + EURO + " # n", std::string(252, ' ') + EURO + "x = 9"};
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\n\r"};
    const std::vector<std::string> sections = {"", "A", "B", "C"}, names = {"x", "y", "z", "n"};
    const std::vector<std::string> values = {"1", "8", "a b", "caf\xC3\xA9", "3 # n"};
    std::mt19937 random(23);
    auto any = [&](const std::vector<std::string> &from) { return from[random() % from.size()]; };
    for (int round = 0; round < 300; round++) {
        std::string text = round % 5 == 0 ? "\xEF\xBB\xBF" : "";
        for (int line = random() % 12; line > 0; line--)
            text += any(pieces) + (line > 1 || random() % 2 ? any(breaks) : "");
        std::vector<ConfigSetting> edits;
        for (int edit = 1 + random() % 3; edit > 0; edit--)
            edits.push_back({any(sections), any(names), any(values)});
        write_file("rolvi.cfg", text);
        use_config_file("rolvi.cfg");
        const ConfigSettings before = ConfigSettings::current();

        ASSERT_EQ(edit_config_file("rolvi.cfg",
                                   [&] {
                                       for (const ConfigSetting &edit : edits)
                                           set_config_string(edit.section.c_str(), edit.name.c_str(),
                                                             edit.value.c_str());
                                   }),
                  0);
        use_config_file("rolvi.cfg");
        const ConfigSettings after = ConfigSettings::current();

        // The value that the last edit of a setting gave it.
        auto edited_value = [&](const std::string &section, const std::string &name) -> const std::string * {
            for (auto edit = edits.rbegin(); edit != edits.rend(); edit++)
                if (ustricmp(header_of(edit->section).c_str(), section.c_str()) == 0 &&
                    ustricmp(edit->name.c_str(), name.c_str()) == 0)
                    return &edit->value;
            return nullptr;
        };
        const std::string shown = testing::PrintToString(text) + " saved as " + testing::PrintToString(read_file("rolvi.cfg"));
        for (const ConfigSetting &edit : edits) {
            const std::string *read = after.find(header_of(edit.section), edit.name);
            ASSERT_TRUE(read && *read == *edited_value(header_of(edit.section), edit.name))
                << shown << ": " << edit.section << " " << edit.name;
        }
        for (const ConfigSetting &setting : before.all()) {
            const std::string *read = after.find(setting.section, setting.name);
            ASSERT_TRUE(edited_value(setting.section, setting.name) || (read && *read == setting.value))
                << shown << ": " << setting.section << " " << setting.name;
        }
        for (const ConfigSetting &setting : after.all())
            ASSERT_TRUE(before.find(setting.section, setting.name) || edited_value(setting.section, setting.name))
                << shown << ": " << setting.section << " " << setting.name;
    }
}

// The edit is the door of every setting: one that the library would not read
// back as it was set, where it would stand, is refused with its reason, and
// nothing of the edit is written.
TEST_F(ConfigFileTest, AnEditTheLibraryWouldNotReadBackIsRefusedAndNothingIsWritten)
{
    const std::string old = "[ROLVI_CONTROLLER]\nuse_mouse = 0\ntitle = x\n";
    const std::string cut = std::string(246, 'a') + EURO;  // where the line buffer ends, after "title = "
    struct Case {
        const char *section;
        std::string name, value, read_back;
    } cases[] = {
        {"ROLVI_CONTROLLER", "title", "a\nz = 9", "\"title\" = \"a\\nz = 9\": the library would read it back as \"title\" = \"a\""},
        {"ROLVI_CONTROLLER", "title", "a\rb", "would read it back as \"title\" = \"a\""},
        {"ROLVI_CONTROLLER", "title", " 5", "would read it back as \"title\" = \"5\""},
        {"ROLVI_CONTROLLER", "new", "5\t", "would read it back as \"new\" = \"5\""},
        {"ROLVI_CONTROLLER", "new", "=5", "would read it back as \"new\" = \"5\""},
        {"ROLVI_CONTROLLER", "new name", "5", "would read it back as \"new\" = \"name = 5\""},
        {"ROLVI_CONTROLLER", "a=b", "5", "would read it back as \"a\" = \"b = 5\""},
        {"ROLVI_CONTROLLER", "a#b", "5", "would read it back as \"a\" = \"#b = 5\""},
        {"ROLVI_CONTROLLER", "", "5", "would read it back as a comment"},
        {"ROLVI_CONTROLLER", "[x]", "5", "the edit left \"[x]\" without a setting"},
        {"ROLVI_CONTROLLER", "[x", "5", "a name that begins with '[' in every section"},
        {"ROLVI CONTROLLER", "use_mouse", "1", "the section \"[ROLVI CONTROLLER]\": the library would not read it back"},
        {"A=B", "use_mouse", "1", "the section \"[A=B]\": the library would not read it back"},
        {"ROLVI_CONTROLLER", "title", "caf\xED\xA0\x80", "would read it back as \"title\" = \"caf\""},
        {"ROLVI_CONTROLLER", "title", cut, "would read it back as \"title\" = \"" + std::string(80, 'a')},
    };
    for (const Case &c : cases) {
        write_file("rolvi.cfg", old);
        const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "rolvi.cfg", long_ago, 0), 0);
        unlink("tracelog.txt");
        trace_disabled = false;

        EXPECT_EQ(edit_config_file("rolvi.cfg",
                                   [&] {
                                       set_config_int("ROLVI_CONTROLLER", "use_mouse", 1);
                                       set_config_string(c.section, c.name.c_str(), c.value.c_str());
                                   }),
                  EINVAL)
            << c.name;
        struct stat after;
        ASSERT_EQ(stat("rolvi.cfg", &after), 0);
        EXPECT_EQ(read_file("rolvi.cfg"), old) << c.name;
        EXPECT_EQ(after.st_mtim.tv_sec, long_ago[1].tv_sec) << c.name;
        EXPECT_EQ(trace().rfind("rolvi.cfg: not saved: ", 0), 0u) << trace();
        EXPECT_NE(trace().find(c.read_back), std::string::npos) << trace();
        trace_disabled = true;
    }
}

// A line that the library is given stand-ins for keeps its own bytes, unless
// the edit changed its setting.
TEST_F(ConfigFileTest, AnEditKeepsEveryCharacterOfAValidFile)
{
    const std::string comment = "# " + repeated(EARTH, 100);
    const std::string name = "name = xy" + repeated(CLEF, 70);
    const std::string title = "title = " + repeated(EARTH, 90);
    write_file("rolvi.cfg", comment + "\r\n[ROLVI_CONTROLLER]\n" + name + "\nuse_mouse = 0\n" + title + "\n");

    ASSERT_EQ(edit_config_file("rolvi.cfg",
                               [] {
                                   set_config_int("ROLVI_CONTROLLER", "use_mouse", 1);
                                   set_config_string("ROLVI_CONTROLLER", "title", "short");
                               }),
              0);
    EXPECT_EQ(read_file("rolvi.cfg"),
              comment + "\r\n[ROLVI_CONTROLLER]\n" + name + "\nuse_mouse = 1\ntitle = short\n");
}

// A setting added to a section goes after its last setting, before whatever
// follows: comments, empty lines, the next section's header.
TEST_F(ConfigFileTest, AnAddedSettingStaysInItsSection)
{
    struct Case {
        std::string given, written;
    } cases[] = {
        {"[A]\nx = 1\n# about B\n[B]\ny = 2\n", "[A]\nx = 1\nz = 3\n# about B\n[B]\ny = 2\n"},
        {"[A]\rx = 1\r[B]\ry = 2\r", "[A]\rx = 1\rz = 3\r[B]\ry = 2\r"},
        {"top = 0\n[A]\nx = 1\n\n[B]\n", "top = 0\n[A]\nx = 1\nz = 3\n\n[B]\n"},
    };
    for (const Case &c : cases) {
        write_file("rolvi.cfg", c.given);
        ASSERT_EQ(edit_config_file("rolvi.cfg", [] { set_config_int("A", "z", 3); }), 0);
        EXPECT_EQ(read_file("rolvi.cfg"), c.written) << c.given;
    }
}

// Without root's rights, which may read any file.
TEST_F(ConfigFileTest, AFileThatCannotBeReadIsAFailedEditAndStaysAsItIs)
{
    const std::string old = "[OTHER]\nx = 1\n\n[ROLVI_CONTROLLER]\nuse_mouse = 0\n";
    write_file("rolvi.cfg", old);
    ASSERT_EQ(chmod("rolvi.cfg", 0200), 0);

    int result = run_as_ordinary_user(
        [] { return edit_config_file("rolvi.cfg", [] { set_config_int("ROLVI_CONTROLLER", "use_mouse", 1); }); });
    EXPECT_EQ(result, EACCES);
    // Read back by a test that may be as ordinary as the edit.
    ASSERT_EQ(chmod("rolvi.cfg", 0600), 0);
    EXPECT_EQ(read_file("rolvi.cfg"), old);
}

// Under a file size limit the library's own writes are cut short without a
// word; on a full disk a file written in place (it has a second name) could
// be cut short. Every failed edit leaves the old file whole. In a copy of
// this process, which the limit may stop.
TEST_F(ConfigFileTest, AnEditThatCannotBeWrittenWholeKeepsTheOldFile)
{
    const std::string old = "[ROLVI_CONTROLLER]\nuse_mouse = 0\nmouse_sens = 25\n";
    write_file("rolvi.cfg", old);
    for (rlim_t limit : {0, 10, 60}) {
        int result = run_in_child([limit] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = {limit, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                return 100;
            return edit_config_file("rolvi.cfg", [] { set_config_int("ROLVI_CONTROLLER", "use_keyboard", 0); });
        });
        EXPECT_EQ(result, EFBIG) << "limit " << limit;
        EXPECT_EQ(read_file("rolvi.cfg"), old) << "limit " << limit;
    }

    ASSERT_EQ(link("rolvi.cfg", "second_name.cfg"), 0);
    // More than the old file's room on the disk.
    const std::string notes(20000, 'n');
    int result = run_on_full_disk(dir, [&] {
        return edit_config_file("rolvi.cfg", [&] { set_config_string("NOTES", "notes", notes.c_str()); });
    });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_SECCOMP_LISTENER;
    EXPECT_EQ(result, ENOSPC);
    EXPECT_EQ(read_file("rolvi.cfg"), old);
}

}  // namespace

namespace {

// Whether the file holds `text`, read a piece at a time: a test under a
// memory limit has no room for a second copy.
bool file_holds(const char *path, const std::string &text)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return false;
    char piece[65536];
    size_t at = 0, got;
    bool same = true;
    while (same && (got = fread(piece, 1, sizeof piece, file)) > 0) {
        same = at + got <= text.size() && text.compare(at, got, piece, got) == 0;
        at += got;
    }
    fclose(file);
    return same && at == text.size();
}

// Started afresh, with every thread on one allocator arena, so that a limit
// on the address space counts what the settings take (support/test_support.h).
class ConfigFileDeathTest : public ConfigFileTest {
protected:
    void SetUp() override
    {
        mallopt(M_ARENA_MAX, 1);
        ConfigFileTest::SetUp();
    }
};

// A settings file larger than memory allows is a failed load or a failed save
// with its reason, never the end of the game: the controller keeps its
// defaults, the file stays as it was. An edit needs about twice the file's
// size: its text and the edited text.
TEST_F(ConfigFileDeathTest, SettingsLargerThanMemoryAllowsAreAFailedLoadOrSaveAndTheFileStays)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out";
#endif
    const size_t size = 24 << 20;
    CInputController mouse_off;
    mouse_off.set_mouse_sensitivity(25);
    const auto save = [&] { mouse_off.save_configuration("ROLVI_CONTROLLER"); };
    ASSERT_EQ(edit_config_file("rolvi.cfg", save), 0);
    // Mostly notes, with the player's section at the end.
    std::string text;
    text.reserve(size + 1000);
    while (text.size() < size)
        text += "# " + std::string(97, 'n') + "\n";
    text += read_file("rolvi.cfg");
    const std::string saved = replaced(text, "use_mouse = 1", "use_mouse = 0");
    mouse_off.use_mouse = false;
    write_file("rolvi.cfg", text);
    trace_disabled = false;
    // In each child: 1 when the memory limit cannot be set, 2 for a wrong
    // result, 3 for a file changed, 4 for no reason in the trace.
    enum { LIMIT = 1, RESULT = 2, FILE = 3, REASON = 4 };
    const std::string reason = "rolvi.cfg: not read: Cannot allocate memory\n";

    // No room to read the file; room for it and for its edit, but not for what
    // the library keeps of its 250,000 lines besides: the load fails, and no
    // memory is lost to it, which the save after it needs.
    for (size_t room : {size / 2, size * 5 / 2}) {
        EXPECT_EXIT(
            {
                if (!limit_address_space_growth(room))
                    _exit(LIMIT);
                CInputController controller;
                load_player_configuration(controller);
                if (controller.get_mouse_sensitivity() != 10)
                    _exit(RESULT);
                _exit(!file_holds("rolvi.cfg", text) ? FILE
                      : trace() != reason            ? REASON
                      : room > size && edit_config_file("rolvi.cfg", save) != 0 ? RESULT
                                                                                : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << room;
    }
    EXPECT_EXIT(
        {
            if (!limit_address_space_growth(size / 2))
                _exit(LIMIT);
            _exit(edit_config_file("rolvi.cfg", save) != ENOMEM ? RESULT : !file_holds("rolvi.cfg", text) ? FILE : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            if (!limit_address_space_growth(size * 5 / 2))
                _exit(LIMIT);
            _exit(edit_config_file("rolvi.cfg", save) != 0 ? RESULT : !file_holds("rolvi.cfg", saved) ? FILE : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
