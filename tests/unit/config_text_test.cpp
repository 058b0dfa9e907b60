#include "core/config/config_text.h"

#include "core/trace_log.h"
#include "support/file_trouble.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        {"[A]\r\nx = 1\n# note\n\n", "[A]\r\nx = 1\n# note\n\n", 0, {}},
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
        EXPECT_TRUE(clean.own_lines.empty()) << c.given;
    }
    EXPECT_EQ(clean_config_text(nullptr, 0).text, "");
    // Nothing past the given size is read, even where it would complete a character.
    const std::string euro = "x = " + EURO;
    EXPECT_EQ(clean_config_text(euro.data(), euro.size() - 1).text, "x = ");
}

// The library copies each line into a buffer of 256 bytes, doubled (512, ...)
// when no more than one byte is left before the next character. A character
// that would pass the buffer's end, or fill it as the line ends, reaches the
// library as a one-byte stand-in; the line's own bytes are kept.
TEST(CleanConfigText, OnlyACharacterThatWouldPassTheLibrarysLineBufferGetsAStandIn)
{
    const std::string a253(253, 'a'), a254(254, 'a'), a510(510, 'a'), e_acute = "\xC3\xA9";
    const std::string ideographic_space = "\xE3\x80\x80";
    using Own = std::pair<size_t, std::string>;  // a line, counted from 0, and its own bytes
    struct Case {
        std::string given, given_to_library;
        std::vector<Own> own_lines;
    } cases[] = {
        {std::string(252, 'a') + EURO + "\n", std::string(252, 'a') + EURO + "\n", {}},
        {a253 + EURO + "\n", a253 + "?\n", {{0, a253 + EURO}}},
        {a254 + EURO + "b", a254 + "?b", {{0, a254 + EURO + "b"}}},
        {"x\n" + a253 + EURO + "b", "x\n" + a253 + EURO + "b", {}},
        {a253 + CLEF + "\r" + a254 + e_acute, a253 + "?\r" + a254 + "?", {{0, a253 + CLEF}, {1, a254 + e_acute}}},
        // A pair of line breaks ends one line.
        {"x\r\n\n\r" + a253 + EURO, "x\r\n\n\r" + a253 + "?", {{2, a253 + EURO}}},
        {a510 + EURO + "\n", a510 + "?\n", {{0, a510 + EURO}}},
        // Doubled in time, with one byte left: the first character past 255
        // and past 511 bytes.
        {std::string(255, 'a') + e_acute + "b", std::string(255, 'a') + e_acute + "b", {}},
        {std::string(511, 'a') + EURO, std::string(511, 'a') + EURO, {}},
        // After the stand-in the buffer grows as before: one character alone
        // is kept from the library.
        {"# " + repeated(EARTH, 100), "# " + repeated(EARTH, 84) + "?" + repeated(EARTH, 15),
         {{0, "# " + repeated(EARTH, 100)}}},
        // A blank for a blank, so that the line's words stay as they are.
        {a253 + ideographic_space + "\n", a253 + " \n", {{0, a253 + ideographic_space}}},
    };
    for (const Case &c : cases) {
        CleanConfigText clean = clean_config_text(c.given.data(), c.given.size());
        EXPECT_EQ(clean.text, c.given_to_library) << c.given;
        EXPECT_EQ(clean.bytes_left_out, 0u) << c.given;
        std::vector<Own> own_lines;
        for (const OwnLine &own : clean.own_lines)
            own_lines.push_back({own.line, own.bytes});
        EXPECT_EQ(own_lines, c.own_lines) << c.given;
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

TEST_F(ConfigFileTest, AnEditKeepsWhatTheFileHeldInTheLibrarysOwnFormat)
{
    const std::string text = "# my notes\n[OTHER]\nx = 1\n\n[ROLVI_CONTROLLER]\nuse_mouse = 0\n";
    write_file("rolvi.cfg", text + ENDLESS_FOR_THE_LIBRARY + "\n");
    write_file("library.cfg", text + "\n");  // the bad line, left out, leaves an empty line
    set_config_data("[CURRENT]\nkept = 1\n", 19);

    auto edit = [] {
        set_config_int("ROLVI_CONTROLLER", "use_mouse", 1);
        set_config_int("NEW", "y", 2);
    };
    ASSERT_EQ(edit_config_file("rolvi.cfg", edit), 0);
    EXPECT_EQ(get_config_int("CURRENT", "kept", 0), 1);

    // What the library itself writes for the same file and the same edit.
    push_config_state();
    set_config_file("library.cfg");
    edit();
    pop_config_state();
    EXPECT_EQ(read_file("rolvi.cfg"), read_file("library.cfg"));
    EXPECT_NE(read_file("rolvi.cfg").find("use_mouse = 1"), std::string::npos);
}

// A line that the library is given stand-ins for is written back with its
// own bytes, unless the edit changed its setting.
TEST_F(ConfigFileTest, AnEditKeepsEveryCharacterOfAValidFile)
{
    const std::string comment = "# " + repeated(EARTH, 100);
    const std::string name = "name = xy" + repeated(CLEF, 70);
    const std::string title = "title = " + repeated(EARTH, 90);
    write_file("rolvi.cfg", comment + "\r\n[ROLVI_CONTROLLER]\n" + name + "\nuse_mouse = 0\n" + title + "\n");

    ASSERT_EQ(edit_config_file("rolvi.cfg",
                               [] {
                                   // The name as the library read it goes back unchanged.
                                   std::string read = get_config_string("ROLVI_CONTROLLER", "name", "");
                                   set_config_string("ROLVI_CONTROLLER", "name", read.c_str());
                                   set_config_int("ROLVI_CONTROLLER", "use_mouse", 1);
                                   set_config_string("ROLVI_CONTROLLER", "title", "short");
                               }),
              0);
    EXPECT_EQ(read_file("rolvi.cfg"),
              comment + "\n[ROLVI_CONTROLLER]\n" + name + "\nuse_mouse = 1\ntitle = short\n");
}

// The library adds a setting to a section after the lines that follow its
// header, up to an empty line; an empty line before the next section's
// header (and the comments right above it) keeps the setting in its section.
TEST_F(ConfigFileTest, AnAddedSettingStaysInItsSection)
{
    struct Case {
        std::string given, written;
    } cases[] = {
        {"[A]\nx = 1\n# about B\n[B]\ny = 2\n", "[A]\nx = 1\nz = 3\n\n# about B\n[B]\ny = 2\n"},
        {"[A]\rx = 1\r[B]\ry = 2\r", "[A]\nx = 1\nz = 3\n\n[B]\ny = 2\n"},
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
