/*
 * Sets up and runs whole-program tests through the menu driver, and checks their traces. The test
 * folder holds a copy of the driver, links to each .dat file of the game's folder and an empty
 * levels folder.
 */
#include "driven_game.h"

#include "support/level_bytes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

const char QUIT_FROM_MAIN_MENU[] = "DOWN DOWN DOWN DOWN ENTER+type:Y";

std::string make_driven_game_dir(const std::string &driver_program)
{
    std::string dir = make_temp_dir();
    // Copied rather than linked, keeping only the name after the last '/', because the game looks
    // for levels beside the program.
    std::string driver = dir + "/" + driver_program.substr(driver_program.rfind('/') + 1);
    write_file(driver, read_file(driver_program));
    chmod(driver.c_str(), 0755);
    DIR *game = opendir(game_dir().c_str());
    // A game folder that cannot be opened links nothing, and the folder is still returned.
    while (dirent *entry = game ? readdir(game) : nullptr) {
        std::string name = entry->d_name;
        // The four-character minimum skips a file named only ".dat".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0)
            symlink((game_dir() + "/" + name).c_str(), (dir + "/" + name).c_str());
    }
    if (game)
        closedir(game);
    mkdir((dir + "/levels").c_str(), 0755);
    return dir;
}

ProcessResult run_driven_game(const std::string &dir, const std::string &script,
                              const std::vector<std::string> &options, int timeout_seconds)
{
    // Assumes the copy is named rolvi_menu_driver; the script is always its first argument.
    std::vector<std::string> argv = {dir + "/rolvi_menu_driver", script};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_process(argv, dir, timeout_seconds);
}

std::string stone_floor_level()
{
    LevelBytes level(10, 10, 1, 0);
    for (int x = 9; x <= 11; x++)
        for (int y = 9; y <= 11; y++)
            level.set(x, y, 0, 1);
    return level.bytes;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

// Matches expected as a subsequence: other lines may come between. With lines a, x, b, expecting
// a, b succeeds; expecting b, a stops at "a", which is the line reported.
bool in_order(const std::vector<std::string> &lines, const std::vector<std::string> &expected, std::string *missing)
{
    size_t next = 0;
    for (const std::string &line : lines)
        if (next < expected.size() && line == expected[next])
            next++;
    // missing is written only on failure, with the first expected line not found.
    if (next < expected.size())
        *missing = expected[next];
    return next == expected.size();
}
