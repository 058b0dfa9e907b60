#include "core/config/config_edit_lines.h"

#include "core/config/library_config_lines.h"
#include "core/config/library_line_view.h"

#include <allegro.h>

namespace {

bool same_name(const std::string &a, const std::string &b)
{
    return ustricmp(a.c_str(), b.c_str()) == 0;
}

std::string setting_text(const std::string &name, const std::string &value)
{
    // As the library writes a setting.
    return name + " = " + value;
}

}  // namespace

ConfigEditLines::ConfigEditLines(const std::string &text)
{
    const size_t mark = byte_order_mark_length(text);
    byte_order_mark = text.substr(0, mark);
    const std::string body = text.substr(mark);
    std::string section;
    for (const ConfigLine &line : split_config_lines(body)) {
        lines.push_back(read_line(body.substr(line.begin, line.end - line.begin),
                                  body.substr(line.end, line.next - line.end), section));
        if (lines.back().is_header)
            section = lines.back().section;
    }
}

ConfigEditLines::Line ConfigEditLines::read_line(const std::string &bytes, const std::string &line_break,
                                                 const std::string &section)
{
    Line line;
    line.bytes = bytes;
    line.line_break = line_break;
    line.section = section;
    const LibraryLineView view = library_line_view(bytes.data(), bytes.size());
    const ConfigLineParts parts = config_line_parts(view.text);
    const std::string word = view.text.substr(parts.word_begin, parts.word_end - parts.word_begin);
    line.is_header = is_section_header(view.text);
    line.is_setting = is_setting(view.text);
    if (line.is_header)
        line.section = word;
    if (line.is_setting) {
        line.name = word;
        line.value = view.text.substr(parts.value_begin, parts.value_end - parts.value_begin);
        line.value_before_note = view.text.substr(parts.value_begin, parts.note_begin - parts.value_begin);
        line.name_end = view.origin[parts.word_end];
        line.value_begin = view.origin[parts.value_begin];
        line.value_end = view.origin[parts.note_begin];
    }
    return line;
}

bool ConfigEditLines::holds(const std::string &section, const std::string &name, const std::string &value) const
{
    const size_t at = setting_line(section, name);
    if (at == lines.size())
        return false;
    return value == lines[at].value || value == lines[at].value_before_note;
}

void ConfigEditLines::set(const std::string &section, const std::string &name, const std::string &value)
{
    const size_t at = setting_line(section, name);
    if (at < lines.size()) {
        Line &line = lines[at];
        // A line that is a name alone needs something between name and value.
        const std::string separator = line.value_begin == line.name_end ? " = " : "";
        const std::string bytes =
            line.bytes.substr(0, line.value_begin) + separator + value + line.bytes.substr(line.value_end);
        line = read_line(bytes, line.line_break, line.section);
        return;
    }
    const size_t end = end_of_section(section);
    if (end < lines.size())
        insert_line(end + 1, setting_text(name, value));
    else if (section.empty())
        insert_line(0, setting_text(name, value));
    else
        add_section(section, setting_text(name, value));
}

void ConfigEditLines::remove(const std::string &section, const std::string &name)
{
    const size_t at = setting_line(section, name);
    if (at == lines.size())
        return;
    lines.erase(lines.begin() + at);
}

std::string ConfigEditLines::text() const
{
    std::string text = byte_order_mark;
    for (const Line &line : lines)
        text += line.bytes + line.line_break;
    return text;
}

size_t ConfigEditLines::setting_line(const std::string &section, const std::string &name) const
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].is_setting && same_name(lines[i].section, section) && same_name(lines[i].name, name))
            return i;
    return lines.size();
}

size_t ConfigEditLines::end_of_section(const std::string &section) const
{
    size_t end = lines.size();
    for (size_t i = 0; i < lines.size(); i++)
        if ((lines[i].is_setting || lines[i].is_header) && same_name(lines[i].section, section))
            end = i;
    return end;
}

void ConfigEditLines::insert_line(size_t at, const std::string &bytes)
{
    const std::string usual = usual_line_break();
    // After a line, with that line's break; the last line may have none yet.
    std::string line_break = usual;
    if (at > 0) {
        Line &before = lines[at - 1];
        if (before.line_break.empty())
            before.line_break = usual;
        line_break = before.line_break;
    }
    lines.insert(lines.begin() + at, read_line(bytes, line_break, at > 0 ? lines[at - 1].section : ""));
}

void ConfigEditLines::add_section(const std::string &section, const std::string &first_line)
{
    // An empty line before it, as the library writes a new section.
    if (!lines.empty() && !lines.back().bytes.empty())
        insert_line(lines.size(), "");
    insert_line(lines.size(), section);
    insert_line(lines.size(), first_line);
}

std::string ConfigEditLines::usual_line_break() const
{
    for (const Line &line : lines)
        if (!line.line_break.empty())
            return line.line_break;
    return "\n";
}
