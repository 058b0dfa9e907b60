#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Configuration texts (the player's settings, the tile set's text) go to the
// library's configuration routines only through here. The library is given
// each line as library_line_view makes it safe to read, without a UTF-8
// byte-order mark before the text, and with a "\n" for each line break (it
// reads "\r\n", "\n\r" and "\r" alike), so that it reads the same lines as
// the text has even where a left-out byte stood between two breaks.

struct CleanConfigText {
    std::string text;           // what the library is given
    size_t bytes_left_out = 0;  // bytes that are no valid UTF-8
    std::vector<int> lines;     // the lines (from 1) that lost bytes, each once
};

// Pure: works on any bytes, of any length.
CleanConfigText clean_config_text(const char *data, size_t size);

// Makes the cleaned text the library's current configuration (with no file
// behind it). When bytes were left out, the trace says how many and on which
// lines of `name`.
void use_config_text(const char *data, size_t size, const char *name);

// The same for the content of a file. A file that is missing gives an empty
// configuration, and so does one that cannot be read or is no regular file
// (a FIFO, a device: never waited on), which the trace notes.
void use_config_file(const char *file);

// Reads `file` as use_config_file does into a configuration of its own, lets
// `edit` change it with the library's set_config_ routines, and saves what
// the edit changed through replace_file, so that a failed write leaves the
// old file whole. Only the lines of settings whose values changed are
// rewritten (see ConfigEditLines); an edit that changes no value writes
// nothing at all. No file is an empty one; a file that cannot be read (or is
// no regular file) is a failed edit, and nothing is written. The current
// configuration is the same before and after. Returns 0, or the errno of the
// failure.
int edit_config_file(const char *file, const std::function<void()> &edit);
