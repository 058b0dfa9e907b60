/*
 * Turns a list of settings into byte splices on a configuration text and applies them in one pass.
 * The constructor indexes the wanted settings by config_name_key of section and name.
 * find_settings scans the text once to record where each setting is read and which line last
 * belongs to each tracked section. plan then turns each setting into a value replacement, an
 * insertion after its section's last line, an insertion at the top, or a place among the new
 * sections that end_with_new_sections appends. edit sorts the splices by position, copies the text
 * around them, and reads every written line back with the library's rules, refusing the whole edit
 * on the first mismatch.
 */
#include "core/config/config_edit_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

std::string setting_text(const ConfigSetting &setting)
{
    // As the library writes a setting.
    return setting.name + " = " + setting.value;
}

// Most bytes of a text that a refusal shows.
const size_t MOST_SHOWN = 80;

// A text in quotes as a trace line shows it: line breaks and other control
// bytes escaped, a long one cut.
std::string shown(const std::string &text)
{
    // A line break shows as a backslash escape, a quote, a backslash or another control byte as a
    // hex escape, and only the first 80 bytes are kept, followed by "..." when more followed.
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size() && i < MOST_SHOWN; i++) {
        const unsigned char byte = text[i];
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            quoted += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
        } else if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += (char)byte;
        }
    }
    return quoted + (text.size() > MOST_SHOWN ? "...\"" : "\"");
}

std::string described(const ConfigSetting &setting)
{
    return (setting.section.empty() ? "" : setting.section + " ") + shown(setting.name) + " = " + shown(setting.value);
}

}  // namespace

// Each wanted key maps to its index, and emplace keeps the first of two settings that share a key.
// Each section is registered once, so only sections that hold wanted settings are tracked during
// the scan.
ConfigEditLines::ConfigEditLines(const std::string &text, const std::vector<ConfigSetting> &settings)
    : text(text), settings(settings), found(settings.size()), setting_lines(settings.size()),
      readings(settings.size())
{
    for (size_t i = 0; i < settings.size(); i++) {
        const Key key(config_name_key(settings[i].section), config_name_key(settings[i].name));
        wanted.emplace(key, i);
        sections.emplace(key.first, Section());
        longest_key = std::max({longest_key, key.first.size(), key.second.size()});
    }
    find_settings();
    std::vector<const ConfigSetting *> added;
    // Settings are planned in the given order, so those sharing a splice keep that order in its
    // text, and those of missing sections reach end_with_new_sections in that order too.
    for (size_t i = 0; i < settings.size(); i++)
        plan(i, added);
    end_with_new_sections(added);
}

void ConfigEditLines::find_settings()
{
    const char *data = text.data();
    // Lines are read after any byte-order mark, and top insertions go at this offset so that the
    // mark stays first.
    mark = byte_order_mark_length(data, text.size());
    // Lines before any header count only when some wanted setting has no section; otherwise this
    // is end() and those lines are skipped.
    auto section = sections.find(std::u32string());
    bool break_seen = false;
    for (size_t at = mark; at < text.size(); at = last_line.next) {
        last_line = config_line_at(data, text.size(), at);
        line_count++;
        // The first line break met, such as "\r\n", is reused for every added line; a text without
        // one keeps "\n".
        if (!break_seen && last_line.next > last_line.end) {
            usual_break = text.substr(last_line.end, last_line.next - last_line.end);
            break_seen = true;
        }
        const LibraryLineReading reading =
            read_library_line(data + last_line.begin, last_line.end - last_line.begin, longest_key);
        // A header with a long word, or a header of a section no setting wants, leaves the
        // following lines untracked until the next header.
        if (reading.kind == LibraryLineReading::HEADER)
            section = reading.long_word ? sections.end() : sections.find(reading.key);
        if (reading.kind == LibraryLineReading::COMMENT || section == sections.end())
            continue;
        // Every line of a tracked section not read as a comment, its header included, becomes that
        // section's last line, so an added setting lands after the last such line.
        section->second.found = true;
        section->second.last = last_line;
        if (reading.kind != LibraryLineReading::SETTING || reading.long_word)
            continue;
        auto setting = wanted.find(Key(section->first, reading.key));
        // Only the first line with the name counts, the one the library reads; later duplicates
        // are left alone.
        if (setting != wanted.end() && !found[setting->second]) {
            found[setting->second] = true;
            setting_lines[setting->second] = last_line;
            readings[setting->second] = reading;
        }
    }
}

void ConfigEditLines::plan(size_t index, std::vector<const ConfigSetting *> &added)
{
    const ConfigSetting &setting = settings[index];
    if (found[index]) {
        const ConfigLine &line = setting_lines[index];
        const LibraryLineReading &reading = readings[index];
        // A value that already reads as set needs no splice, so saving unchanged settings leaves
        // changes() false.
        if (library_value_is(text.data() + line.begin, line.end - line.begin, reading, setting.value))
            return;
        // Only the value's bytes are replaced. On "  speed =  3  " set to "5", the splice erases
        // the one byte of the 3 and keeps the indent, the spacing and the trailing blanks.
        Splice &value = splice_at(line.begin + reading.value_begin, Splice::VALUE);
        value.erased = reading.value_end - reading.value_begin;
        // A line that is a name alone needs something between name and value.
        value.inserted = (reading.value_begin == reading.name_end ? " = " : "") + setting.value;
        value.written.push_back({line.begin, &setting, ""});
        return;
    }
    const Section &section = sections.at(config_name_key(setting.section));
    if (section.found) {
        const ConfigLine &line = section.last;
        const bool has_break = line.next > line.end;
        // All settings added to one section share the splice at the start of the next line. A last
        // line without a break, at the text's end, is first ended with the usual break.
        Splice &after = splice_at(line.next, Splice::AFTER_LINE);
        if (after.inserted.empty() && !has_break)
            after.inserted = usual_break;
        after.written.push_back({after.inserted.size(), &setting, ""});
        const std::string line_break = has_break ? text.substr(line.end, line.next - line.end) : usual_break;
        after.inserted += setting_text(setting) + line_break;
    } else if (setting.section.empty()) {
        // When no uncommented line precedes the first header, such a setting goes at the very top,
        // after any byte-order mark.
        Splice &top = splice_at(mark, Splice::TOP);
        top.written.push_back({top.inserted.size(), &setting, ""});
        top.inserted += setting_text(setting) + usual_break;
    } else {
        added.push_back(&setting);
    }
}

// Value splices are always new ones, while others at the same place and of the same order are
// merged so their lines stay together in planning order.
ConfigEditLines::Splice &ConfigEditLines::splice_at(size_t at, Splice::Order order)
{
    // A value is replaced on its own; lines added at one place go together.
    for (Splice &splice : splices)
        if (order != Splice::VALUE && splice.at == at && splice.order == order)
            return splice;
    splices.emplace_back();
    splices.back().at = at;
    splices.back().order = order;
    return splices.back();
}

void ConfigEditLines::end_with_new_sections(const std::vector<const ConfigSetting *> &added)
{
    if (added.empty())
        return;
    // An insertion after the final line already ends with a line break, so the text counts as
    // ending with one.
    const bool appended_after_last =
        line_count > 0 && std::any_of(splices.begin(), splices.end(), [&](const Splice &splice) {
            return splice.order == Splice::AFTER_LINE && splice.at == last_line.next;
        });
    const bool ends_with_break = line_count == 0 || last_line.next > last_line.end || appended_after_last;
    // For example, "a=1\n\n" ends with an empty line, so the new section needs no blank line
    // before it; an empty text with no other splices counts the same.
    bool ends_with_empty_line =
        line_count == 0 ? splices.empty() : !appended_after_last && last_line.begin == last_line.end;
    Splice &end = splice_at(text.size(), Splice::END);
    if (!ends_with_break)
        end.inserted += usual_break;
    for (size_t i = 0; i < added.size(); i++) {
        // A header is written each time the section changes, which relies on the settings of one
        // section standing together; its Written entry has no setting, so reads_back checks it as
        // a header.
        if (i == 0 || added[i]->section != added[i - 1]->section) {
            // An empty line before a section, as the library writes a new one.
            if (!ends_with_empty_line)
                end.inserted += usual_break;
            end.written.push_back({end.inserted.size(), nullptr, added[i]->section});
            end.inserted += added[i]->section + usual_break;
            ends_with_empty_line = false;
        }
        end.written.push_back({end.inserted.size(), added[i], ""});
        end.inserted += setting_text(*added[i]) + usual_break;
    }
}

int ConfigEditLines::edit(std::string &edited, std::string &why) const
{
    edited.clear();
    for (const ConfigSetting &setting : settings) {
        // This check comes first, so such a name is refused even when the text would not change.
        if (!setting.name.empty() && setting.name[0] == '[') {
            why = described(setting) + ": the library looks for a name that begins with '[' in every section";
            return EINVAL;
        }
    }
    if (splices.empty())
        return 0;
    std::vector<const Splice *> order;
    // The final size is found first so that the edited text goes into room reserved once. Where a
    // value shrinks, the unsigned difference wraps, yet the sum still comes out right: setting 3
    // to 12 adds 1.
    size_t size = text.size();
    for (const Splice &splice : splices) {
        order.push_back(&splice);
        size += splice.inserted.size() - splice.erased;
    }
    // Splices at one byte go in their Order, so at the end of an empty text the top insertions
    // come before the new sections.
    std::sort(order.begin(), order.end(), [](const Splice *a, const Splice *b) {
        return a->at != b->at ? a->at < b->at : a->order < b->order;
    });
    // Where each line a splice wrote starts in the edited text.
    std::vector<std::pair<size_t, const Written *>> lines;
    edited.reserve(size);
    size_t read = 0;
    for (const Splice *splice : order) {
        // A value's offset is its line start in the given text and is mapped before the unchanged
        // bytes up to the splice are copied; other offsets lie inside the inserted text and are
        // mapped after.
        for (const Written &written : splice->written)
            if (splice->order == Splice::VALUE)
                lines.emplace_back(edited.size() + (written.offset - read), &written);
        edited.append(text, read, splice->at - read);
        for (const Written &written : splice->written)
            if (splice->order != Splice::VALUE)
                lines.emplace_back(edited.size() + written.offset, &written);
        edited += splice->inserted;
        read = splice->at + splice->erased;
    }
    edited.append(text, read, std::string::npos);
    // Each written line is read again; the first one that differs frees the edited text and
    // refuses the whole edit.
    for (const auto &line : lines) {
        why = reads_back(edited, *line.second, line.first);
        if (!why.empty()) {
            std::string().swap(edited);
            return EINVAL;
        }
    }
    return 0;
}

std::string ConfigEditLines::reads_back(const std::string &edited, const Written &written, size_t line_begin) const
{
    // The line is read with the same rules and key length as the scan. A differing value is shown
    // cut to 81 bytes, so that shown() marks it as longer.
    const ConfigLine line = config_line_at(edited.data(), edited.size(), line_begin);
    const char *bytes = edited.data() + line.begin;
    const size_t size = line.end - line.begin;
    const LibraryLineReading reading = read_library_line(bytes, size, longest_key);
    if (!written.setting) {
        if (reading.kind == LibraryLineReading::HEADER && !reading.long_word &&
            reading.key == config_name_key(written.section))
            return "";
        return "the section " + shown(written.section) + ": the library would not read it back as a section header";
    }
    const ConfigSetting &setting = *written.setting;
    if (reading.kind == LibraryLineReading::SETTING && !reading.long_word &&
        reading.key == config_name_key(setting.name) && library_value_is(bytes, size, reading, setting.value))
        return "";
    std::string read;
    if (reading.kind == LibraryLineReading::COMMENT)
        read = "a comment";
    else if (reading.kind == LibraryLineReading::HEADER)
        read = "a section header";
    else
        read = shown(std::string(bytes + reading.word_begin, reading.name_end - reading.word_begin)) + " = " +
               shown(library_value(bytes, size, reading, MOST_SHOWN + 1));
    return described(setting) + ": the library would read it back as " + read;
}
