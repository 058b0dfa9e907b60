#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// The settings of the library's current configuration at one moment, as the
// library finds them: section and name compared without regard to case, a
// section that is split over several headers taken as one.
struct ConfigSetting {
    std::string section;  // "" for the settings before any section header
    std::string name, value;
};

class ConfigSettings {
public:
    // Every setting of the current configuration, in the order the library
    // lists them: those before any header first, then section by section.
    static ConfigSettings current();

    const std::vector<ConfigSetting> &all() const { return settings; }
    // The sections listed with no setting in them: the library lists a
    // setting named in brackets as a section of its own.
    const std::vector<std::string> &empty_sections() const { return empty; }
    // The value, or nullptr when there is no such setting.
    const std::string *find(const std::string &section, const std::string &name) const;

private:
    using Key = std::pair<std::u32string, std::u32string>;  // section, name

    // Whether the section has any setting.
    bool add_section(const char *section);

    std::vector<ConfigSetting> settings;
    std::vector<std::string> empty;
    std::map<Key, size_t> index;
};
