#include "core/config_text.h"

#include "core/replace_file.h"
#include "core/trace_log.h"

#include <allegro.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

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

// The library copies each line into a buffer of 256 bytes, which it doubles
// only when no more than one byte is left before the next character: a
// character of three or four bytes that starts just before the end is written
// past it, and so is the line's closing zero after a character that fills the
// buffer exactly.
class LibraryLineBuffer {
public:
    // Whether the library takes the next character of the line, of `width`
    // bytes, safely; `ends_line` when the line ends right after it.
    bool takes(size_t width, bool ends_line)
    {
        if (used >= size - 1)
            size *= 2;
        if (used + width > size || (ends_line && used + width == size))
            return false;
        used += width;
        return true;
    }

    void next_line()
    {
        used = 0;
        size = 256;
    }

private:
    size_t used = 0;
    size_t size = 256;
};

// Leaves out of the (valid UTF-8) text the characters that the library would
// write past the end of its line buffer.
void keep_clear_of_line_buffer_ends(CleanConfigText &clean)
{
    const std::string &text = clean.text;
    std::string kept;
    kept.reserve(text.size());
    LibraryLineBuffer buffer;
    int line = 1;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n' || text[i] == '\r') {
            line += text[i] == '\n';
            buffer.next_line();
            kept += text[i++];
            continue;
        }
        size_t width = valid_character_length(reinterpret_cast<const unsigned char *>(&text[i]), text.size() - i);
        size_t next = i + width;
        bool ends_line = next == text.size() || text[next] == '\n' || text[next] == '\r';
        if (buffer.takes(width, ends_line))
            kept.append(text, i, width);
        else
            note_left_out(clean, line, width);
        i = next;
    }
    clean.text = std::move(kept);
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

CleanConfigText read_clean_file(const char *file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    const std::string content = bytes.str();
    CleanConfigText clean = clean_config_text(content.data(), content.size());
    trace_left_out(clean, file);
    return clean;
}

// What the library wrote into `fd`; errno on failure.
int read_written(int fd, std::string &written)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return errno;
    // A file size limit cuts the library's writes short without a word.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (rlim_t)info.st_size >= limit.rlim_cur)
        return EFBIG;
    written.resize(info.st_size);
    ssize_t got = pread(fd, &written[0], written.size(), 0);
    if (got != (ssize_t)written.size())
        return got < 0 ? errno : EIO;
    return 0;
}

// The library writes a configuration only to the file it was read from, and
// checks none of its writes. So it reads `text` from a file in memory, which
// takes whatever it writes back, and what it wrote is then checked and
// written by us.
int write_through_library(const std::string &text, const std::function<void()> &edit, std::string &written)
{
    int memory = memfd_create("rolvi_config", MFD_CLOEXEC);
    if (memory < 0)
        return errno;
    int error = 0;
    ssize_t put = write(memory, text.data(), text.size());
    if (put != (ssize_t)text.size()) {
        error = put < 0 ? errno : EFBIG;
    } else {
        char name[64];
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", memory);
        push_config_state();
        set_config_file(name);
        edit();
        flush_config_file();
        pop_config_state();
        error = read_written(memory, written);
    }
    close(memory);
    return error;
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
    keep_clear_of_line_buffer_ends(clean);
    std::sort(clean.lines.begin(), clean.lines.end());
    clean.lines.erase(std::unique(clean.lines.begin(), clean.lines.end()), clean.lines.end());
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
    CleanConfigText clean = read_clean_file(file);
    set_config_data(clean.text.data(), (int)clean.text.size());
}

int edit_config_file(const char *file, const std::function<void()> &edit)
{
    std::string written;
    int error = write_through_library(read_clean_file(file).text, edit, written);
    if (error != 0)
        return error;
    return replace_file(file, written);
}
