#include "core/config/config_text.h"

#include "core/config/config_edit_lines.h"
#include "core/config/config_settings.h"
#include "core/config/library_config_lines.h"
#include "core/config/library_line_view.h"
#include "core/config/read_regular_file.h"
#include "core/files/replace_file.h"
#include "core/trace_log.h"

#include <allegro.h>

#include <cerrno>
#include <cstring>

namespace {

// A trace line names at most this many lines.
const size_t MOST_LINES_NAMED = 10;

void trace_left_out(const CleanConfigText &clean, const char *name)
{
    if (clean.bytes_left_out == 0)
        return;
    std::string lines;
    for (size_t i = 0; i < clean.lines.size() && i < MOST_LINES_NAMED; i++)
        lines += (i ? ", " : "") + std::to_string(clean.lines[i]);
    if (clean.lines.size() > MOST_LINES_NAMED)
        lines += ", ...";
    CTraceLog().add("%s: left out %zu byte%s that the library cannot read as text, on line%s %s", name,
                    clean.bytes_left_out, clean.bytes_left_out == 1 ? "" : "s",
                    clean.lines.size() == 1 ? "" : "s", lines.c_str());
}

// The whole file; none at all is an empty text. Errno on failure.
int read_config_file(const char *file, std::string &content)
{
    int error = read_regular_file(file, content);
    if (error == ENOENT) {
        content.clear();
        return 0;
    }
    return error;
}

CleanConfigText clean_file_content(const std::string &content, const char *file)
{
    CleanConfigText clean = clean_config_text(content.data(), content.size());
    trace_left_out(clean, file);
    return clean;
}

// The library adds a setting to a section after the lines that follow its
// header up to the first empty one, which may run past the next header, or
// into a section that the edit added at the end: the setting would land in
// that section. An empty line before each header and one at the end, which
// change nothing the library reads, keep it in its own.
std::string with_sections_apart(const std::string &clean_text)
{
    std::string text;
    for (const ConfigLine &line : split_config_lines(clean_text)) {
        const std::string own = clean_text.substr(line.begin, line.next - line.begin);
        if (is_section_header(own.substr(0, line.end - line.begin)))
            text += '\n';
        text += own;
    }
    return text + "\n\n";
}

// Changes `lines` as the edit changed the settings from `before` to `after`;
// whether anything changed.
bool take_changes(const ConfigSettings &before, const ConfigSettings &after, ConfigEditLines &lines)
{
    bool changed = false;
    for (const ConfigSetting &setting : after.all()) {
        const std::string *old = before.find(setting.section, setting.name);
        if ((old && *old == setting.value) || lines.holds(setting.section, setting.name, setting.value))
            continue;
        lines.set(setting.section, setting.name, setting.value);
        changed = true;
    }
    for (const ConfigSetting &setting : before.all()) {
        if (after.find(setting.section, setting.name))
            continue;
        lines.remove(setting.section, setting.name);
        changed = true;
    }
    return changed;
}

}  // namespace

CleanConfigText clean_config_text(const char *data, size_t size)
{
    CleanConfigText clean;
    clean.text.reserve(size);
    const std::string bytes(data ? data : "", data ? size : 0);
    const size_t mark = byte_order_mark_length(bytes);
    const std::string body = bytes.substr(mark);
    int number = 1;
    for (const ConfigLine &line : split_config_lines(body)) {
        const LibraryLineView view = library_line_view(body.data() + line.begin, line.end - line.begin);
        clean.text += view.text;
        if (line.next > line.end)
            clean.text += '\n';
        if (view.bytes_left_out > 0) {
            clean.bytes_left_out += view.bytes_left_out;
            clean.lines.push_back(number);
        }
        number++;
    }
    return clean;
}

void use_config_text(const char *data, size_t size, const char *name)
{
    CleanConfigText clean = clean_config_text(data, size);
    trace_left_out(clean, name);
    set_config_data(clean.text.data(), (int)clean.text.size());
}

void use_config_file(const char *file)
{
    // The game goes on without settings it cannot read.
    std::string content;
    int error = read_config_file(file, content);
    if (error == EINVAL)
        CTraceLog().add("%s: not read, as it is no regular file", file);
    else if (error != 0)
        CTraceLog().add("%s: not read: %s", file, std::strerror(error));
    CleanConfigText clean = clean_file_content(content, file);
    set_config_data(clean.text.data(), (int)clean.text.size());
}

int edit_config_file(const char *file, const std::function<void()> &edit)
{
    std::string content;
    int error = read_config_file(file, content);
    if (error != 0)
        return error;
    CleanConfigText clean = clean_file_content(content, file);

    const std::string text = with_sections_apart(clean.text);
    push_config_state();
    set_config_data(text.data(), (int)text.size());
    const ConfigSettings before = ConfigSettings::current();
    edit();
    const ConfigSettings after = ConfigSettings::current();
    pop_config_state();

    ConfigEditLines lines(content);
    // A save that changes no value leaves the file, its time included, alone.
    if (!take_changes(before, after, lines))
        return 0;
    return replace_file(file, lines.text());
}
