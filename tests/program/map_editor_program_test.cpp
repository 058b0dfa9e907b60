#include "driven_game.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The game started in its editor, alone on a display of the test's own, and
// a keyboard for its window.
class MapEditorProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.ready()); }

    void start()
    {
        dir = make_driven_game_dir(ROLVI_WINDOW_DRIVER);
        const std::string key_waits = dir + "/key_waits.txt";
        keyboard.reset(new WindowKeyboard(display.name(), "Rolvi", key_waits, [this] { return ended.load(); }));
        program = std::thread([this, key_waits] {
            run = run_process({"env", "DISPLAY=" + display.name(), dir + "/rolvi_window_driver", key_waits, "-w",
                               "-nosound", "-trace", "-mapeditor"},
                              dir);
            ended = true;
        });
    }

    void TearDown() override
    {
        if (program.joinable())
            program.join();
    }

    PrivateDisplay display;
    std::string dir;
    std::unique_ptr<WindowKeyboard> keyboard;
    ProcessResult run;
    std::atomic<bool> ended{false};
    std::thread program;
};

TEST_F(MapEditorProgram, OpensFromTheCommandLineAndLeavesOnlyWhenTheQuestionSaysYes)
{
    start();
    // Escape asks; N closes the question and the editor waits for input again.
    bool typed = keyboard->type({"Escape", "n"});
    bool still_running = typed && !ended;
    typed = typed && keyboard->type({"Escape", "y"});
    program.join();

    EXPECT_TRUE(typed);
    EXPECT_TRUE(still_running);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    std::string trace = read_file(dir + "/tracelog.txt");
    std::vector<std::string> expected = {
        "CMapEditor::CMapEditor()", "CMain::start()",           "\tStarting map editor",
        "CMapEditor::start_map_editor()", "CMapEditor::~CMapEditor()", "main() finished",
    };
    size_t at = 0;
    for (const std::string &line : expected) {
        at = trace.find("\n" + line + "\n", at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << trace;
    }
    EXPECT_EQ(trace.find("CMapEditor::start_map_editor()"), trace.rfind("CMapEditor::start_map_editor()"));
}

TEST_F(MapEditorProgram, SavesAPlacedTileThroughTheFileSelector)
{
    start();
    // Enter places a tile; S opens the file selector, where the name is typed
    // and confirmed; Enter closes the message that the map was saved.
    bool typed = keyboard->type({"Return", "s", "slash", "a", "period", "m", "a", "p", "Return", "Return"});
    typed = typed && keyboard->type({"Escape", "y"});
    program.join();

    EXPECT_TRUE(typed);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    std::string level = read_file(dir + "/levels/a.map");
    ASSERT_EQ(level.size(), 132000u);
    EXPECT_EQ(level.substr(0, 10), std::string("666MAP\x80\x80\x3c\x00", 10));
    // ENTER put tile type 1 under the pointer, wherever the pointer was.
    std::string layer0 = level.substr(10, 65536);
    EXPECT_EQ(std::count(layer0.begin(), layer0.end(), '\x01'), 1);
    EXPECT_EQ(std::count(layer0.begin(), layer0.end(), '\x00'), 65535);
}

}  // namespace
