#pragma once

#include <gtest/gtest.h>

#include <string>

// Puts the process and the library back as each test found them, so that the
// tests of one program pass in any order (--gtest_shuffle) and repeated: the
// current folder, the library's configuration, colour depth and conversion,
// the input drivers a test installed, the keyboard hooks and typed keys, the
// input device source, the trace switch, and the game's timers (a test that
// leaves these running fails). The scratch folders of the test go too
// (support/scratch_folders.h), and their common folder when the program ends.
class TestIsolation : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override;
    void OnTestEnd(const ::testing::TestInfo &) override;
    void OnTestProgramEnd(const ::testing::UnitTest &) override;

private:
    void restore_library();
    void check_game_timers();

    std::string folder;
    int colour_depth = 0;
    int colour_conversion = 0;
    bool keyboard = false;
    bool mouse = false;
    bool joystick = false;
    bool trace_off = true;
    bool datafile_errors_fatal = true;
};
