#pragma once

#include <cstddef>
#include <string>

// How the library's configuration reader takes a text apart: line by line,
// each line read as a setting, a section header or a comment from the
// characters it is given (see library_line_walk.h).

// One line of a text as the library splits it: at "\r\n", "\n\r", "\r" or
// "\n", each of which ends one line.
struct ConfigLine {
    size_t begin = 0, end = 0;  // its characters, without the line break
    size_t next = 0;            // where the next line starts
};

// The line that starts at `begin` (before `size`) of `text`.
ConfigLine config_line_at(const char *text, size_t size, size_t begin);

// The length of the UTF-8 byte-order mark that some editors put before a
// text (0 when there is none). The library takes it for part of the first
// line, which then is no section header.
size_t byte_order_mark_length(const char *text, size_t size);

// The library compares section headers and setting names without regard to
// case, character by character through utolower: two names are the same to
// it when their keys are equal.
std::u32string config_name_key(const std::string &name);

// A line as the library reads it. Its first word (after blanks) runs up to a
// blank, '=' or '#'; a word in brackets is a section header, another word a
// setting's name, and a line without a word a comment. A setting's value
// follows past the blanks and '=' after the name, up to its trailing blanks:
// all of it, a '#' and what follows included. A zero byte ends what the
// library reads of a line.
struct LibraryLineReading {
    enum Kind { COMMENT, HEADER, SETTING } kind = COMMENT;
    // The word's key (config_name_key), when the word is no longer than the
    // number of characters asked for; else empty, with `long_word` set.
    std::u32string key;
    bool long_word = false;
    // Where the word lies, and the value, as offsets into the line's own
    // bytes; a line without a value has it empty where the library's reading
    // of the line stopped.
    size_t word_begin = 0, name_end = 0, value_begin = 0, value_end = 0;
};

// Pure: works on any bytes (a line without its line break); `longest_key`
// bounds the key kept, in characters.
LibraryLineReading read_library_line(const char *line, size_t size, size_t longest_key);

// Whether the value of a setting read so is `value`, as the library is given it.
bool library_value_is(const char *line, size_t size, const LibraryLineReading &reading, const std::string &value);

// The value as the library is given it, cut after `most` bytes.
std::string library_value(const char *line, size_t size, const LibraryLineReading &reading, size_t most);
