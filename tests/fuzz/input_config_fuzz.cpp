// The player's input settings, on a rolvi.cfg as the game finds it in the
// current folder; then the options' save of the same text, in memory: what
// it writes reads back with the settings it set as set and every other
// setting as it was.
#include "fuzz_support.h"

#include "core/config/config_edit_lines.h"
#include "core/config/config_settings.h"
#include "core/config/config_text.h"
#include "core/config/library_config_lines.h"
#include "core/input_controller.h"
#include "frontend/game_menu.h"

#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const char SECTION[] = "ROLVI_CONTROLLER";

// The settings of a save: the controller's, read from the text and changed,
// one in a section of its own and one before any section.
std::vector<ConfigSetting> settings_saved(CInputController controller)
{
    controller.use_mouse = !controller.use_mouse;
    controller.set_mouse_sensitivity(controller.get_mouse_sensitivity() + 1);
    push_config_state();
    set_config_data("", 0);
    controller.save_configuration(SECTION);
    set_config_string("TILE_1", "spr", "TILE_STONE_BMP # stone");
    set_config_int(nullptr, "global", 7);
    std::vector<ConfigSetting> settings = ConfigSettings::current().all();
    pop_config_state();
    return settings;
}

ConfigSettings settings_of(const std::string &text)
{
    push_config_state();
    use_config_text(text.data(), text.size(), "rolvi.cfg");
    ConfigSettings settings = ConfigSettings::current();
    pop_config_state();
    return settings;
}

using Key = std::pair<std::u32string, std::u32string>;  // section, name

Key key_of(const ConfigSetting &setting)
{
    return Key(config_name_key(setting.section), config_name_key(setting.name));
}

void stop(const char *why)
{
    fprintf(stderr, "rolvi fuzz: the save %s\n", why);
    abort();
}

void check_save(const std::string &text, const CInputController &controller)
{
    const std::vector<ConfigSetting> saved = settings_saved(controller);
    ConfigEditLines lines(text, saved);
    std::string edited, why;
    // Numbers and plain names can always be written so that they read back.
    if (lines.edit(edited, why) != 0)
        stop(("was refused: " + why).c_str());
    const ConfigSettings before = settings_of(text), after = settings_of(lines.changes() ? edited : text);
    std::set<Key> saved_keys;
    for (const ConfigSetting &setting : saved)
        saved_keys.insert(key_of(setting));
    for (const ConfigSetting &setting : saved) {
        const std::string *read = after.find(setting.section, setting.name);
        if (!read || *read != setting.value)
            stop("does not read back as set");
    }
    for (const ConfigSetting &setting : before.all()) {
        const std::string *read = after.find(setting.section, setting.name);
        if (!saved_keys.count(key_of(setting)) && (!read || *read != setting.value))
            stop("changed a setting it did not set");
    }
    for (const ConfigSetting &setting : after.all())
        if (!before.find(setting.section, setting.name) && !saved_keys.count(key_of(setting)))
            stop("added a setting it did not set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("rolvi.cfg");
    static bool in_private_folder = false;
    if (!in_private_folder) {
        // The menus read rolvi.cfg from the current folder.
        if (chdir(path.substr(0, path.rfind('/')).c_str()) != 0) {
            perror("rolvi fuzz: no private folder");
            abort();
        }
        in_private_folder = true;
    }

    write_input(path, data, size);
    CInputController controller;
    load_player_configuration(controller);
    check_save(std::string(reinterpret_cast<const char *>(data), size), controller);
    return 0;
}
