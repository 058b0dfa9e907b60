#pragma once

#include <cstddef>

// A line of a configuration text as the library is given it, character by
// character.
//
// The library reads its text as UTF-8 and trusts every byte: a byte that
// begins a character which is not whole, valid UTF-8 makes it read past the
// text or loop for good. Such bytes are left out. And it copies each line
// into a buffer of 256 bytes (doubled as the line goes on) that a character
// of several bytes near its end is written past: the library is given a
// one-byte stand-in for that character alone (a blank for a blank, so that
// the line's words stay as they are). Every other byte reaches the library
// as it stands.

// One character that the library is given.
struct LibraryCharacter {
    const char *bytes;  // its own bytes in the line, or its one-byte stand-in
    size_t size;
    size_t origin, origin_end;  // where the character stands in the line's own bytes
};

// Pure: works on any bytes, of any length (a line without its line break),
// and holds nothing of the line but where it stands.
class LibraryLineWalk {
public:
    LibraryLineWalk(const char *line, size_t size);

    // The next character, or false at the line's end.
    bool next(LibraryCharacter &character);

    // The bytes left out so far, as no valid UTF-8.
    size_t bytes_left_out() const { return left_out; }

private:
    // Finds the valid character that starts at `from` or after it.
    void look_ahead(size_t from);

    const char *line;
    size_t size;
    size_t ahead = 0, ahead_length = 0;  // the next valid character; length 0 past the end
    size_t left_out = 0;
    size_t buffer_used = 0, buffer_size = 256;
};
