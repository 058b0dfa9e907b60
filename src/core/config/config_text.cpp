#include "core/config/config_text.h"

#include "core/config/config_edit_lines.h"
#include "core/config/config_settings.h"
#include "core/config/library_config_lines.h"
#include "core/config/library_line_walk.h"
#include "core/config/read_regular_file.h"
#include "core/files/replace_file.h"
#include "core/trace_log.h"

#include <allegro.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// What the library keeps of each line besides the line's own bytes: three
// blocks of its own (the entry, the name and the value), each with the
// allocator's overhead.
const size_t LIBRARY_BYTES_PER_LINE = 96;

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

void trace_not_read(const char *name, int error)
{
    if (error == EINVAL)
        CTraceLog().add("%s: not read, as it is no regular file", name);
    else
        CTraceLog().add("%s: not read: %s", name, std::strerror(error));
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

// The cleaned text of the file: its content goes once it is cleaned.
int read_clean_config_file(const char *file, CleanConfigText &clean)
{
    std::string content;
    int error = read_config_file(file, content);
    if (error == 0)
        clean = clean_config_text(content.data(), content.size());
    return error;
}

// A text the library could not hold whole would leave it with no
// configuration at all, and what it had kept of the text lost to the game:
// the room is asked for first.
int library_room_for(const CleanConfigText &clean)
{
    if (clean.text.size() > INT_MAX)
        return EFBIG;
    void *room = malloc(clean.text.size() + clean.line_count * LIBRARY_BYTES_PER_LINE);
    if (!room)
        return ENOMEM;
    free(room);
    return 0;
}

// Makes the text the library's current configuration; an empty one where it
// has no room for it. Errno on failure.
int give_library(const CleanConfigText &clean)
{
    int error = library_room_for(clean);
    if (error == 0) {
        errno = 0;
        set_config_data(clean.text.data(), (int)clean.text.size());
        // The library gives up on a failed allocation without a word.
        error = errno == ENOMEM ? ENOMEM : 0;
    }
    if (error != 0)
        set_config_data("", 0);
    return error;
}

// Cleans the text that `read` gives and hands it to the library.
void use_clean_text(const char *name, const std::function<int(CleanConfigText &)> &read)
{
    CleanConfigText clean;
    int error;
    try {
        error = read(clean);
    } catch (const std::bad_alloc &) {
        clean = CleanConfigText();
        error = ENOMEM;
    }
    if (error != 0)
        trace_not_read(name, error);
    trace_left_out(clean, name);
    error = give_library(clean);
    if (error != 0)
        trace_not_read(name, error);
}

// Pushes an empty configuration, for as long as it lives.
class EmptyConfiguration {
public:
    EmptyConfiguration()
    {
        push_config_state();
        set_config_data("", 0);
    }
    ~EmptyConfiguration() { pop_config_state(); }
    EmptyConfiguration(const EmptyConfiguration &) = delete;
    EmptyConfiguration &operator=(const EmptyConfiguration &) = delete;
};

ConfigSettings settings_set_by(const std::function<void()> &edit)
{
    EmptyConfiguration own;
    edit();
    return ConfigSettings::current();
}

int edit_file(const char *file, const std::function<void()> &edit)
{
    const ConfigSettings set = settings_set_by(edit);
    if (!set.empty_sections().empty()) {
        CTraceLog().add("%s: not saved: the edit left \"%s\" without a setting (the library reads a name in "
                        "brackets as a section header, and takes an emptied setting away)",
                        file, set.empty_sections().front().c_str());
        return EINVAL;
    }
    std::string content;
    int error = read_config_file(file, content);
    if (error != 0)
        return error;
    std::string edited, why;
    {
        ConfigEditLines lines(content, set.all());
        error = lines.edit(edited, why);
        if (error != 0)
            CTraceLog().add("%s: not saved: %s", file, why.c_str());
        if (error != 0 || !lines.changes())
            return error;
    }
    // The old content is not needed by the save: a save in place reads it again.
    std::string().swap(content);
    return replace_file(file, edited);
}

}  // namespace

CleanConfigText clean_config_text(const char *data, size_t size)
{
    CleanConfigText clean;
    if (!data)
        return clean;
    clean.text.reserve(size);
    for (size_t at = byte_order_mark_length(data, size); at < size; clean.line_count++) {
        const ConfigLine line = config_line_at(data, size, at);
        LibraryLineWalk walk(data + line.begin, line.end - line.begin);
        LibraryCharacter character;
        while (walk.next(character))
            clean.text.append(character.bytes, character.size);
        if (line.next > line.end)
            clean.text += '\n';
        if (walk.bytes_left_out() > 0) {
            clean.bytes_left_out += walk.bytes_left_out();
            if (clean.lines.size() <= MOST_LINES_NAMED)
                clean.lines.push_back((int)clean.line_count + 1);
        }
        at = line.next;
    }
    return clean;
}

void use_config_text(const char *data, size_t size, const char *name)
{
    use_clean_text(name, [&](CleanConfigText &clean) {
        clean = clean_config_text(data, size);
        return 0;
    });
}

void use_config_file(const char *file)
{
    // The game goes on without settings it cannot read.
    use_clean_text(file, [&](CleanConfigText &clean) { return read_clean_config_file(file, clean); });
}

int edit_config_file(const char *file, const std::function<void()> &edit)
{
    try {
        return edit_file(file, edit);
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
}
