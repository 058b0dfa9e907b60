#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Configuration texts (the player's settings, the tile set's text) go to the
// library's configuration routines only through here.
//
// The library reads them as UTF-8 and trusts every byte: a byte that begins a
// character which is not whole, valid UTF-8 makes it read past the text or
// loop for good, and a character of several bytes at the end of its 256-byte
// line buffer (or of each doubling of it) is written past that buffer. So
// such bytes and characters are left out first; every other byte, and so
// every valid setting of an ordinary length, reaches the library as it stands.

struct CleanConfigText {
    std::string text;           // the text without the bytes left out
    size_t bytes_left_out = 0;
    std::vector<int> lines;     // the lines (from 1) that lost bytes, each once
};

// Pure: works on any bytes, of any length.
CleanConfigText clean_config_text(const char *data, size_t size);

// Makes the cleaned text the library's current configuration (with no file
// behind it). When bytes were left out, the trace says how many and on which
// lines of `name`.
void use_config_text(const char *data, size_t size, const char *name);

// The same for the content of a file; a file that cannot be read gives an
// empty configuration.
void use_config_file(const char *file);

// Reads `file` as use_config_file does into a configuration of its own, lets
// `edit` change it with the library's set_config_ routines, and writes the
// result back in the library's own format through replace_file, so that a
// failed write leaves the old file whole. The current configuration is the
// same before and after. The library must be installed (with no system
// driver it reads no file). Returns 0, or the errno of the failure.
int edit_config_file(const char *file, const std::function<void()> &edit);
