#include "core/config/config_edit_lines.h"

#include "core/config/library_config_lines.h"
#include "core/config/library_line_view.h"

namespace {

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
    std::u32string section;
    for (const ConfigLine &split : split_config_lines(body)) {
        const std::string bytes = body.substr(split.begin, split.end - split.begin);
        const LibraryLineView view = library_line_view(bytes.data(), bytes.size());
        const ConfigLineParts parts = config_line_parts(view.text);
        const std::string word = view.text.substr(parts.word_begin, parts.word_end - parts.word_begin);
        const bool header = is_section_header(view.text), setting = is_setting(view.text);
        if (header)
            section = config_name_key(word);
        if (header || setting)
            section_ends[section] = lines.size();
        if (setting)
            first_lines.emplace(Key(section, config_name_key(word)), lines.size());
        lines.push_back(read_line(bytes, body.substr(split.end, split.next - split.end), view));
    }
}

ConfigEditLines::Line ConfigEditLines::read_line(const std::string &bytes, const std::string &line_break)
{
    return read_line(bytes, line_break, library_line_view(bytes.data(), bytes.size()));
}

ConfigEditLines::Line ConfigEditLines::read_line(const std::string &bytes, const std::string &line_break,
                                                 const LibraryLineView &view)
{
    Line line;
    line.bytes = bytes;
    line.line_break = line_break;
    if (is_setting(view.text)) {
        const ConfigLineParts parts = config_line_parts(view.text);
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
    const Line *line = setting_line(section, name);
    return line && (value == line->value || value == line->value_before_note);
}

void ConfigEditLines::set(const std::string &section, const std::string &name, const std::string &value)
{
    if (const Line *found = setting_line(section, name)) {
        Line &line = lines[found - lines.data()];
        // A line that is a name alone needs something between name and value.
        const std::string separator = line.value_begin == line.name_end ? " = " : "";
        Line changed = read_line(
            line.bytes.substr(0, line.value_begin) + separator + value + line.bytes.substr(line.value_end),
            line.line_break);
        changed.added_after = std::move(line.added_after);
        line = std::move(changed);
        return;
    }
    const std::u32string key = config_name_key(section);
    auto end = section_ends.find(key);
    if (end != section_ends.end()) {
        lines[end->second].added_after.push_back(setting_text(name, value));
    } else if (section.empty()) {
        added_at_top.push_back(setting_text(name, value));
    } else {
        auto at = new_section_at.emplace(key, new_sections.size());
        if (at.second)
            new_sections.push_back({section, {}});
        new_sections[at.first->second].second.push_back(setting_text(name, value));
    }
}

void ConfigEditLines::remove(const std::string &section, const std::string &name)
{
    if (const Line *line = setting_line(section, name))
        lines[line - lines.data()].removed = true;
}

std::string ConfigEditLines::text() const
{
    const std::string usual = usual_line_break();
    std::string text = byte_order_mark;
    for (const std::string &added : added_at_top)
        text += added + usual;
    bool last_line_empty = true;
    for (const Line &line : lines) {
        const std::string line_break =
            line.line_break.empty() && !line.added_after.empty() ? usual : line.line_break;
        if (!line.removed) {
            text += line.bytes + line_break;
            last_line_empty = line.bytes.empty();
        }
        for (const std::string &added : line.added_after) {
            text += added + line_break;
            last_line_empty = false;
        }
    }
    for (const auto &section : new_sections) {
        // Whole lines, and an empty one before the section, as the library
        // writes a new section.
        if (text.size() > byte_order_mark.size() && text.back() != '\n' && text.back() != '\r')
            text += usual;
        if (!last_line_empty)
            text += usual;
        text += section.first + usual;
        for (const std::string &added : section.second)
            text += added + usual;
        last_line_empty = false;
    }
    return text;
}

const ConfigEditLines::Line *ConfigEditLines::setting_line(const std::string &section, const std::string &name) const
{
    auto found = first_lines.find(Key(config_name_key(section), config_name_key(name)));
    if (found == first_lines.end() || lines[found->second].removed)
        return nullptr;
    return &lines[found->second];
}

std::string ConfigEditLines::usual_line_break() const
{
    for (const Line &line : lines)
        if (!line.line_break.empty())
            return line.line_break;
    return "\n";
}
