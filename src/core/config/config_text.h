#pragma once

#include "core/config/library_config_lines.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Configuration texts (the player's settings, the tile set's text) go to the
// library's configuration routines only through here.
//
// The library reads them as UTF-8 and trusts every byte: a byte that begins a
// character which is not whole, valid UTF-8 makes it read past the text or
// loop for good. Such bytes are left out. And it copies each line into a
// buffer of 256 bytes (doubled as the line goes on) that a character of
// several bytes near its end is written past: the library is given a one-byte
// stand-in for that character alone, and an edit writes the line back with
// its own bytes. Every other byte reaches the library as it stands.

struct CleanConfigText {
    std::string text;           // what the library is given
    size_t bytes_left_out = 0;  // bytes that are no valid UTF-8
    std::vector<int> lines;     // the lines (from 1) that lost bytes, each once
    // The lines that the library is given with stand-ins or would write back
    // otherwise than it reads them (see is_glued_when_written).
    std::vector<OwnLine> own_lines;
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
// failed write leaves the old file whole. A later section header gets an
// empty line before it where it has none, so that a setting added to the
// section before it stays there. No file is an empty one; a file
// that cannot be read is a failed edit, and nothing is written. The current
// configuration is the same before and after. The library must be installed
// (with no system driver it reads no file). Returns 0, or the errno of the
// failure.
int edit_config_file(const char *file, const std::function<void()> &edit);
