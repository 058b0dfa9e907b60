#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A line of a configuration text as the library is given it.
//
// The library reads its text as UTF-8 and trusts every byte: a byte that
// begins a character which is not whole, valid UTF-8 makes it read past the
// text or loop for good. Such bytes are left out. And it copies each line
// into a buffer of 256 bytes (doubled as the line goes on) that a character
// of several bytes near its end is written past: the library is given a
// one-byte stand-in for that character alone (a blank for a blank, so that
// the line's words stay as they are). Every other byte reaches the library
// as it stands.
struct LibraryLineView {
    std::string text;  // what the library is given
    // Where each byte of `text`, and its end, came from in the line's own
    // bytes: so a part of what the library reads can be found in the line.
    std::vector<size_t> origin;
    size_t bytes_left_out = 0;  // bytes that are no valid UTF-8
};

// Pure: works on any bytes, of any length (a line without its line break).
LibraryLineView library_line_view(const char *line, size_t size);
