#include "core/config/config_settings.h"

#include <allegro.h>

bool ConfigSettings::Key::operator<(const Key &other) const
{
    int by_section = ustricmp(section.c_str(), other.section.c_str());
    if (by_section != 0)
        return by_section < 0;
    return ustricmp(name.c_str(), other.name.c_str()) < 0;
}

ConfigSettings ConfigSettings::current()
{
    ConfigSettings current;
    current.add_section(nullptr);
    const char **sections = nullptr;
    int count = list_config_sections(&sections);
    for (int i = 0; i < count; i++)
        current.add_section(sections[i]);
    free_config_entries(&sections);
    return current;
}

const std::string *ConfigSettings::find(const std::string &section, const std::string &name) const
{
    auto found = index.find({section, name});
    return found == index.end() ? nullptr : &settings[found->second].value;
}

void ConfigSettings::add_section(const char *section)
{
    const char **names = nullptr;
    int count = list_config_entries(section, &names);
    for (int i = 0; i < count; i++) {
        ConfigSetting setting{section ? section : "", names[i], get_config_string(section, names[i], "")};
        if (index.emplace(Key{setting.section, setting.name}, settings.size()).second)
            settings.push_back(std::move(setting));
    }
    free_config_entries(&names);
}
