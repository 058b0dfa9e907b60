#pragma once

#include "core/config/config_settings.h"
#include "core/config/library_config_lines.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What a save makes of a configuration file's text, the way a careful editor
// does. A setting's value is what the library reads of it: all that follows
// the '=' up to the trailing blanks, a '#' and what follows included. Where
// that differs from what was set, the value is rewritten, and only the value:
// the line's indent, the spacing around '=', the trailing blanks and the line
// break stay. A new setting goes after the last setting of its section, a new
// section at the end of the file after an empty line. Every other byte stays
// as it stood: line breaks, a byte-order mark, bytes that are not UTF-8.
// Settings are found where the library reads them: on the first line of that
// name in the section, section and name compared without regard to case.
//
// The text is read line by line twice, whatever the number of its settings,
// and the edited text is written once into room made for it: time and memory
// grow with the text's size, not with its square.
class ConfigEditLines {
public:
    // `settings`: what the edit set, each once, its section as the library
    // lists it ("" or "[NAME]"), those of a section together (in the order of
    // ConfigSettings). Both are held by reference.
    ConfigEditLines(const std::string &text, const std::vector<ConfigSetting> &settings);

    // Whether the edited text differs from the given one.
    bool changes() const { return !splices.empty(); }

    // The edited text into `edited`. Returns 0, or EINVAL where the library
    // would not read a setting back as it was set, where it stands (a line
    // break, blanks around the value, a name with a blank, '=' or '#', a
    // section name that reads as no header, bytes that are not UTF-8, a
    // character the library's line buffer cuts): `why` then names the setting
    // and what the library would read, and `edited` is empty.
    int edit(std::string &edited, std::string &why) const;

private:
    using Key = std::pair<std::u32string, std::u32string>;  // section, name

    // A line written by a splice, to be read back: a setting, or the header
    // of `section` where `setting` is null.
    struct Written {
        size_t offset;  // into the splice's text; for a value, into the given text
        const ConfigSetting *setting;
        std::string section;
    };

    // Bytes of the given text replaced: `erased` of them at `at` by `inserted`.
    struct Splice {
        size_t at = 0, erased = 0;
        enum Order { TOP, VALUE, AFTER_LINE, END } order = TOP;
        std::string inserted;
        std::vector<Written> written;
    };

    // Where a section's settings go: after the last header or setting read as
    // it, if any.
    struct Section {
        bool found = false;
        ConfigLine last;
    };

    // Finds, line by line, where the library reads each setting and where
    // each section's last setting stands.
    void find_settings();
    // The splice that sets settings[index]; a setting of a section the text
    // lacks goes into `added` instead.
    void plan(size_t index, std::vector<const ConfigSetting *> &added);
    // The splice of `order` at `at`, made where there is none yet.
    Splice &splice_at(size_t at, Splice::Order order);
    void end_with_new_sections(const std::vector<const ConfigSetting *> &added);
    // Why the line that starts at `line_begin` of `edited` does not read as
    // `written`; empty where it does.
    std::string reads_back(const std::string &edited, const Written &written, size_t line_begin) const;

    const std::string &text;
    const std::vector<ConfigSetting> &settings;
    std::map<Key, size_t> wanted;  // into `settings`
    std::vector<bool> found;
    std::vector<ConfigLine> setting_lines;
    std::vector<LibraryLineReading> readings;
    std::map<std::u32string, Section> sections;
    size_t longest_key = 0, mark = 0, line_count = 0;
    ConfigLine last_line;
    std::string usual_break = "\n";
    std::vector<Splice> splices;
};
