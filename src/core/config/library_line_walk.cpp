#include "core/config/library_line_walk.h"

#include <allegro.h>

namespace {

// The length of the valid UTF-8 character at the start of `s` (`left` bytes
// long), or 0 when none starts there: no overlong forms, no surrogates,
// nothing above U+10FFFF.
size_t valid_character_length(const unsigned char *s, size_t left)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The second byte's range, narrower after the leads that could otherwise
    // begin an overlong form, a surrogate or a character above U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (left < length || s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

const char BLANK[] = " ", UNKNOWN[] = "?";

}  // namespace

LibraryLineWalk::LibraryLineWalk(const char *line, size_t size) : line(line), size(size)
{
    look_ahead(0);
}

void LibraryLineWalk::look_ahead(size_t from)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(line);
    for (ahead = from; ahead < size; ahead++, left_out++) {
        ahead_length = valid_character_length(bytes + ahead, size - ahead);
        if (ahead_length > 0)
            return;
    }
    ahead_length = 0;
}

bool LibraryLineWalk::next(LibraryCharacter &character)
{
    if (ahead_length == 0)
        return false;
    character = {line + ahead, ahead_length, ahead, ahead + ahead_length};
    look_ahead(character.origin_end);
    const bool ends_line = ahead_length == 0;
    // The library's buffer doubles only when no more than one byte is left
    // before the next character; the line's closing zero needs one more.
    if (buffer_used >= buffer_size - 1)
        buffer_size *= 2;
    const size_t end = buffer_used + character.size;
    if (end > buffer_size || (ends_line && end == buffer_size)) {
        character.bytes = uisspace(ugetc(character.bytes)) ? BLANK : UNKNOWN;
        character.size = 1;
    }
    buffer_used += character.size;
    return true;
}
