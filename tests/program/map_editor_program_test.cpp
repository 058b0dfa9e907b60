#include "support/test_support.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The game started in its editor, alone on a display of the test's own.
std::vector<std::string> editor_command(const PrivateDisplay &display)
{
    return {"env", "DISPLAY=" + display.name(), game_program(), "-w", "-nosound", "-trace", "-mapeditor"};
}

// Waits until the editor waits for input: only then does it show the cell
// under the pointer, on the second line from the top. The first change may
// still be the editor's own first drawing of the map; the second is the
// pointer's line alone.
bool editor_waits(const PrivateDisplay &display)
{
    static bool left_place = false;
    bool waits = true;
    for (int moves = 0; moves < 2 && waits; moves++) {
        left_place = !left_place;
        waits = move_pointer_and_wait_for_change(display.name(), "Rolvi", left_place ? 200 : 420, 300, 0, 8, 96, 8);
    }
    return waits;
}

TEST(MapEditorProgram, OpensFromTheCommandLineAndLeavesOnlyWhenTheQuestionSaysYes)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    std::string dir = make_temp_dir();
    ProcessResult run;
    std::atomic<bool> ended(false);
    std::thread program([&] {
        run = run_process(editor_command(display), dir);
        ended = true;
    });

    bool started = wait_for_file_text(dir + "/tracelog.txt", "CMapEditor::start_map_editor()", 60);
    // Escape asks; N closes the question and the editor waits for input again.
    bool typed = started && editor_waits(display) && send_keys_to_window(display.name(), "Rolvi", {"Escape", "n"});
    bool still_running = typed && editor_waits(display) && !ended;
    typed = typed && send_keys_to_window(display.name(), "Rolvi", {"Escape", "y"});
    program.join();

    EXPECT_TRUE(started);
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

TEST(MapEditorProgram, SavesAPlacedTileThroughTheFileSelector)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    std::string dir = make_temp_dir();
    mkdir((dir + "/levels").c_str(), 0755);
    ProcessResult run;
    std::thread program([&] { run = run_process(editor_command(display), dir); });

    bool started = wait_for_file_text(dir + "/tracelog.txt", "CMapEditor::start_map_editor()", 60);
    // Enter places a tile; S opens the file selector, where the name is typed
    // and confirmed; Enter closes the message that the map was saved.
    bool typed = started && editor_waits(display) && send_keys_to_window(display.name(), "Rolvi", {"Return"});
    typed = typed && editor_waits(display) &&
            send_keys_to_window(display.name(), "Rolvi",
                                {"s", "slash", "a", "period", "m", "a", "p", "Return", "Return"});
    typed = typed && editor_waits(display) && send_keys_to_window(display.name(), "Rolvi", {"Escape", "y"});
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
