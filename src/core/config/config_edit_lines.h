#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The lines of a configuration file as a save changes them, the way a
// careful editor does: only the line of a setting whose value changes is
// rewritten, and only its value (its indent, the spacing around '=', a note
// after the value and its line break stay); a new setting goes after the
// last setting of its section, a new section at the end of the file. Every
// other byte stays as it stood: line breaks, a byte-order mark, bytes that
// are not UTF-8. Settings are found where the library reads them: the first
// line of that name in the section, section and name compared without regard
// to case.
class ConfigEditLines {
public:
    // The file's bytes as they stand.
    explicit ConfigEditLines(const std::string &text);

    // Whether the setting reads as `value` where the library reads it, or as
    // `value` followed by a note.
    bool holds(const std::string &section, const std::string &name, const std::string &value) const;
    // `section` is "" for the settings before any header, else the section's
    // header as the library lists it ("[NAME]").
    void set(const std::string &section, const std::string &name, const std::string &value);
    void remove(const std::string &section, const std::string &name);

    std::string text() const;

private:
    struct Line {
        std::string bytes, line_break;
        std::string section;  // the section it is in; its own for a header
        bool is_header = false, is_setting = false;
        // A setting's name and value as the library reads them, and the
        // value with a note left out.
        std::string name, value, value_before_note;
        // A setting's value, a note left out, and the end of its name, as
        // offsets into `bytes`.
        size_t name_end = 0, value_begin = 0, value_end = 0;
    };

    static Line read_line(const std::string &bytes, const std::string &line_break, const std::string &section);
    // The setting's line, or lines.size().
    size_t setting_line(const std::string &section, const std::string &name) const;
    // Where a new setting of the section goes, or lines.size() when the
    // section has no line.
    size_t end_of_section(const std::string &section) const;
    void insert_line(size_t at, const std::string &bytes);
    void add_section(const std::string &section, const std::string &first_line);
    // The line break the file uses first ("\n" in a file without one).
    std::string usual_line_break() const;

    std::string byte_order_mark;
    std::vector<Line> lines;
};
