#include "core/config_text.h"

#include "core/trace_log.h"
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
        // The library's line buffer holds 256 bytes, then 512, ...: a character
        // that would pass its end, or fill it as the line ends, is left out.
        {std::string(252, 'a') + "\xE2\x82\xAC\n", std::string(252, 'a') + "\xE2\x82\xAC\n", 0, {}},
        {std::string(253, 'a') + "\xE2\x82\xAC\n", std::string(253, 'a') + "\n", 3, {1}},
        {std::string(254, 'a') + "\xE2\x82\xAC" "b", std::string(254, 'a') + "b", 3, {1}},
        {"x\n" + std::string(253, 'a') + "\xE2\x82\xAC" "b", "x\n" + std::string(253, 'a') + "\xE2\x82\xAC" "b", 0, {}},
        {std::string(253, 'a') + "\xF0\x9D\x84\x9E\r" + std::string(254, 'a') + "\xC3\xA9",
         std::string(253, 'a') + "\r" + std::string(254, 'a'), 6, {1}},
        {std::string(510, 'a') + "\xE2\x82\xAC\n", std::string(510, 'a') + "\n", 3, {1}},
    };
    for (const Case &c : cases) {
        CleanConfigText clean = clean_config_text(c.given.data(), c.given.size());
        EXPECT_EQ(clean.text, c.kept) << c.given;
        EXPECT_EQ(clean.bytes_left_out, c.left_out) << c.given;
        EXPECT_EQ(clean.lines, c.lines) << c.given;
    }
    EXPECT_EQ(clean_config_text(nullptr, 0).text, "");
    // Nothing past the given size is read, even where it would complete a character.
    const std::string euro = "x = \xE2\x82\xAC";
    EXPECT_EQ(clean_config_text(euro.data(), euro.size() - 1).text, "x = ");
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        dir = make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        trace_disabled = true;
        set_config_data("", 0);
    }

    std::string trace() { return file_exists("tracelog.txt") ? read_file("tracelog.txt") : ""; }

    CurrentDirGuard back;
    std::string dir;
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

// Under a file size limit the library's own writes are cut short without a
// word; every failed edit leaves the old file whole. In a copy of this
// process, which the limit may stop.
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
}

}  // namespace
