#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How the library's configuration reader takes a (valid UTF-8) text apart:
// line by line, each line copied into a buffer of its own and then read as a
// setting, a section header or a comment.

// One line of a text as the library splits it: at "\r\n", "\n\r", "\r" or
// "\n", each of which ends one line.
struct ConfigLine {
    size_t begin = 0, end = 0;  // its characters, without the line break
    size_t next = 0;            // where the next line starts
};

std::vector<ConfigLine> split_config_lines(const std::string &text);

// A line that the library would not write back as the file has it, and the
// line's own bytes.
struct OwnLine {
    size_t line;  // counted from 0, as the library splits the text
    std::string bytes;
};

// The line's first word as the library reads it: after leading blanks, up to
// a blank, '=' or '#' (or a zero byte, where the library's copy ends). The
// library takes a word in brackets as a section header, and a line without a
// word as a comment (or an empty line, when nothing is before its zero byte).
std::string config_line_word(const std::string &line);
bool is_section_header(const std::string &line);
bool is_comment(const std::string &line);
bool is_empty_for_library(const std::string &line);

// Whether the line would read otherwise once the library wrote it back: the
// library writes " = " between a setting's name and its value, but nothing
// after a word in brackets, so that "[a] b" comes back as "[a]b", which is
// no section header any more.
bool is_glued_when_written(const std::string &line);

// The buffer that the library copies a line into: 256 bytes, doubled only
// when no more than one byte is left before the next character. A character
// of three or four bytes that starts just before the end is written past it,
// and so is the line's closing zero after a character that fills the buffer
// exactly.
class LibraryLineBuffer {
public:
    // Whether the library copies the line's next character, of `width` bytes,
    // safely; `ends_line` when the line ends right after it. A character of
    // one byte always fits.
    bool takes(size_t width, bool ends_line);
    void next_line();

private:
    size_t used = 0;
    size_t size = 256;
};
