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

// The length of the UTF-8 byte-order mark that some editors put before a
// text (0 when there is none). The library takes it for part of the first
// line, which then is no section header.
size_t byte_order_mark_length(const std::string &text);

// The parts of a line as the library reads them, as offsets into the line:
// the first word after leading blanks, up to a blank, '=' or '#' (or a zero
// byte, where the library's copy ends); then, past the blanks and '=' after
// the word, the value, up to its trailing blanks. A note is what the value
// holds from the blanks before a '#' on: the library reads it as part of the
// value, but a number read from it ends before it.
struct ConfigLineParts {
    size_t word_begin = 0, word_end = 0;
    size_t value_begin = 0, value_end = 0;
    size_t note_begin = 0;  // value_end when the value has no note
};
ConfigLineParts config_line_parts(const std::string &line);

// The library compares section headers and setting names without regard to
// case, character by character through utolower: two names are the same to
// it when their keys are equal.
std::u32string config_name_key(const std::string &name);

// The library takes a first word in brackets as a section header, another
// word as a setting's name, and a line without a word as a comment.
bool is_section_header(const std::string &line);
bool is_setting(const std::string &line);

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

private:
    size_t used = 0;
    size_t size = 256;
};
