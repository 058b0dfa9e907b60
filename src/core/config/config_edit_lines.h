#pragma once

#include "core/config/library_line_view.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The lines of a configuration file as a save changes them, the way a
// careful editor does: only the line of a setting whose value changes is
// rewritten, and only its value (its indent, the spacing around '=', a note
// after the value and its line break stay); a new setting goes after the
// last setting of its section, a new section at the end of the file after an
// empty line. Every other byte stays as it stood: line breaks, a byte-order
// mark, bytes that are not UTF-8. Settings are found where the library reads
// them: on the first line of that name in the section, section and name
// compared without regard to case.
class ConfigEditLines {
public:
    // The file's bytes as they stand.
    explicit ConfigEditLines(const std::string &text);

    // `section` is "" for the settings before any header, else the section's
    // header as the library lists it ("[NAME]"). Each setting is set or
    // removed once.

    // Whether the setting reads as `value` where the library reads it, or as
    // `value` followed by a note.
    bool holds(const std::string &section, const std::string &name, const std::string &value) const;
    void set(const std::string &section, const std::string &name, const std::string &value);
    void remove(const std::string &section, const std::string &name);

    std::string text() const;

private:
    struct Line {
        std::string bytes, line_break;
        bool removed = false;
        // A setting's value as the library reads it, and with a note left
        // out; where its name ends and its value (a note left out) lies, as
        // offsets into `bytes`.
        std::string value, value_before_note;
        size_t name_end = 0, value_begin = 0, value_end = 0;
        std::vector<std::string> added_after;  // new settings' lines
    };
    using Key = std::pair<std::u32string, std::u32string>;  // section, name

    static Line read_line(const std::string &bytes, const std::string &line_break);
    // The same with the line's view already made from `bytes`.
    static Line read_line(const std::string &bytes, const std::string &line_break, const LibraryLineView &view);
    const Line *setting_line(const std::string &section, const std::string &name) const;
    // The line break the file uses first ("\n" in a file without one).
    std::string usual_line_break() const;

    std::string byte_order_mark;
    std::vector<Line> lines;
    std::map<Key, size_t> first_lines;                // of each setting
    std::map<std::u32string, size_t> section_ends;    // the last header or setting of each section
    std::vector<std::string> added_at_top;            // settings before any header, where none was
    std::vector<std::pair<std::string, std::vector<std::string>>> new_sections;  // header, settings
    std::map<std::u32string, size_t> new_section_at;  // in new_sections
};
