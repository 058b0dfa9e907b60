#include "core/config/config_text.h"

#include "core/config/config_edit_lines.h"
#include "core/config/config_in_memory.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "core/trace_log.h"

#include <allegro.h>

#include <cerrno>

namespace {

// A trace line names at most this many lines.
const size_t MOST_LINES_NAMED = 10;

// The length of the valid UTF-8 character at the start of `s` (`left` bytes
// long), or 0 when none starts there: no overlong forms, no surrogates,
// nothing above U+10FFFF.
size_t valid_character_length(const unsigned char *s, size_t left)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

void note_left_out(CleanConfigText &clean, int line, size_t bytes)
{
    clean.bytes_left_out += bytes;
    if (clean.lines.empty() || clean.lines.back() != line)
        clean.lines.push_back(line);
}

// What the library is given in place of a character that it would copy past
// the end of its line buffer: one byte, which always fits, and a blank for a
// blank, so that the line's words stay as they are.
char stand_in_for(const char *character)
{
    return uisspace(ugetc(character)) ? ' ' : '?';
}

// The line as the library is given it: with a stand-in for each character
// that it would copy past the end of its line buffer, the rest as it stands.
std::string given_to_library(const std::string &text, const ConfigLine &line)
{
    std::string given;
    LibraryLineBuffer buffer;
    for (size_t i = line.begin; i < line.end;) {
        size_t width = valid_character_length(reinterpret_cast<const unsigned char *>(&text[i]), line.end - i);
        bool ends_line = i + width == line.end;
        if (buffer.takes(width, ends_line)) {
            given.append(text, i, width);
        } else {
            buffer.takes(1, ends_line);
            given += stand_in_for(&text[i]);
        }
        i += width;
    }
    return given;
}

// Gives the library the lines with their stand-ins, and keeps the own bytes
// of every line that got one or that the library would write back glued. A
// line that starts with a zero byte is empty to the library, and written so.
void give_stand_ins_and_keep_own_lines(CleanConfigText &clean)
{
    const std::string &text = clean.text;
    std::string given_text;
    given_text.reserve(text.size());
    const std::vector<ConfigLine> lines = split_config_lines(text);
    for (size_t index = 0; index < lines.size(); index++) {
        const ConfigLine &line = lines[index];
        std::string own = text.substr(line.begin, line.end - line.begin);
        std::string given = given_to_library(text, line);
        if ((given != own || is_glued_when_written(own)) && !is_empty_for_library(own))
            clean.own_lines.push_back({index, std::move(own)});
        given_text += given;
        given_text.append(text, line.end, line.next - line.end);
    }
    clean.text = std::move(given_text);
}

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
    int error = read_whole_file(file, content);
    return error == ENOENT ? 0 : error;
}

CleanConfigText clean_file_content(const std::string &content, const char *file)
{
    CleanConfigText clean = clean_config_text(content.data(), content.size());
    trace_left_out(clean, file);
    return clean;
}

}  // namespace

CleanConfigText clean_config_text(const char *data, size_t size)
{
    CleanConfigText clean;
    clean.text.reserve(size);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
    int line = 1;
    for (size_t i = 0; i < size;) {
        size_t length = valid_character_length(bytes + i, size - i);
        if (length == 0) {
            note_left_out(clean, line, 1);
            i++;
            continue;
        }
        if (bytes[i] == '\n')
            line++;
        clean.text.append(data + i, length);
        i += length;
    }
    give_stand_ins_and_keep_own_lines(clean);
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
    read_config_file(file, content);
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
    const std::string text = separate_sections(mark_own_lines(clean.text, clean.own_lines));
    std::string written;
    error = edit_in_memory(text, edit, written);
    if (error == 0 && !clean.own_lines.empty()) {
        std::string as_read;
        error = write_in_memory(text, as_read);
        written = put_back_own_lines(as_read, written, clean.own_lines);
    }
    // Separated as the next edit would separate it, so that it writes the
    // same bytes.
    return error != 0 ? error : replace_file(file, separate_sections(written));
}
