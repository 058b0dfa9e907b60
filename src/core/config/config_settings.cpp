/*
 * Takes a snapshot of the library's current configuration: the settings before any header first,
 * then each listed section, keyed by config_name_key of section and name. A listed section with no
 * entries is kept apart as empty, and find looks values up by the same keys.
 */
#include "core/config/config_settings.h"

#include "core/config/library_config_lines.h"

#include <allegro.h>

ConfigSettings ConfigSettings::current()
{
    ConfigSettings current;
    current.add_section(nullptr);
    const char **sections = nullptr;
    int count = list_config_sections(&sections);
    for (int i = 0; i < count; i++)
        if (!current.add_section(sections[i]))
            current.empty.push_back(sections[i]);
    free_config_entries(&sections);
    return current;
}

const std::string *ConfigSettings::find(const std::string &section, const std::string &name) const
{
    auto found = index.find(Key(config_name_key(section), config_name_key(name)));
    return found == index.end() ? nullptr : &settings[found->second].value;
}

bool ConfigSettings::add_section(const char *section)
{
    const char **names = nullptr;
    int count = list_config_entries(section, &names);
    for (int i = 0; i < count; i++) {
        ConfigSetting setting{section ? section : "", names[i], get_config_string(section, names[i], "")};
        const Key key(config_name_key(setting.section), config_name_key(setting.name));
        // When two entries give one key, the first one listed keeps its place and value, and the
        // later one is dropped.
        if (index.emplace(key, settings.size()).second)
            settings.push_back(std::move(setting));
    }
    free_config_entries(&names);
    return count > 0;
}
