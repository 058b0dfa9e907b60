#include "core/config/library_line_view.h"

#include "core/config/library_config_lines.h"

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

// The line's valid characters, each with where it starts in the line.
struct ValidCharacter {
    size_t origin, length;
};

std::vector<ValidCharacter> valid_characters(const char *line, size_t size, size_t &left_out)
{
    std::vector<ValidCharacter> characters;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(line);
    for (size_t i = 0; i < size;) {
        size_t length = valid_character_length(bytes + i, size - i);
        if (length == 0) {
            left_out++;
            i++;
            continue;
        }
        characters.push_back({i, length});
        i += length;
    }
    return characters;
}

char stand_in_for(const char *character)
{
    return uisspace(ugetc(character)) ? ' ' : '?';
}

}  // namespace

LibraryLineView library_line_view(const char *line, size_t size)
{
    LibraryLineView view;
    const std::vector<ValidCharacter> characters = valid_characters(line, size, view.bytes_left_out);
    LibraryLineBuffer buffer;
    for (size_t i = 0; i < characters.size(); i++) {
        const ValidCharacter &character = characters[i];
        const bool ends_line = i + 1 == characters.size();
        size_t given = character.length;
        if (buffer.takes(character.length, ends_line)) {
            view.text.append(line + character.origin, character.length);
        } else {
            buffer.takes(1, ends_line);
            view.text += stand_in_for(line + character.origin);
            given = 1;
        }
        view.origin.insert(view.origin.end(), given, character.origin);
    }
    view.origin.push_back(size);
    return view;
}
