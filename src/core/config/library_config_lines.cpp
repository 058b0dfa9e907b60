#include "core/config/library_config_lines.h"

#include "core/config/library_line_walk.h"

#include <allegro.h>

#include <cstring>

ConfigLine config_line_at(const char *text, size_t size, size_t begin)
{
    ConfigLine line;
    line.begin = begin;
    line.end = begin;
    while (line.end < size && text[line.end] != '\r' && text[line.end] != '\n')
        line.end++;
    line.next = line.end;
    // A break of two different bytes counts once: in "a\r\nb", end is 1 and next is 3. In "a\n\nb"
    // the second '\n' starts an empty line of its own.
    if (line.next < size) {
        const char first = text[line.next++];
        const char pair = first == '\r' ? '\n' : '\r';
        if (line.next < size && text[line.next] == pair)
            line.next++;
    }
    return line;
}

size_t byte_order_mark_length(const char *text, size_t size)
{
    const char mark[] = "\xEF\xBB\xBF";
    // The size test comes first, so a text shorter than the mark is never read past its end.
    return size >= 3 && memcmp(text, mark, 3) == 0 ? 3 : 0;
}

std::u32string config_name_key(const std::string &name)
{
    std::u32string key;
    // Steps with the library's own uwidth and ugetc, so the key holds the same characters the
    // library compares.
    for (const char *c = name.c_str(); *c; c += uwidth(c))
        key += (char32_t)utolower(ugetc(c));
    return key;
}

namespace {

int code_of(const LibraryCharacter &character)
{
    return ugetc(character.bytes);
}

bool ends_word(int code)
{
    return uisspace(code) || code == '=' || code == '#';
}

// Reads the line's word and value, one character at a time.
class LineReader {
public:
    LineReader(size_t size, size_t longest_key) : longest_key(longest_key)
    {
        // All offsets start at the line's end: a line read to its end with no value has an empty
        // value there.
        reading.word_begin = reading.name_end = reading.value_begin = reading.value_end = size;
    }

    // False once the library reads no further.
    bool take(const LibraryCharacter &character)
    {
        const int code = code_of(character);
        // The library's reading ends at a zero byte, so stop_at sets every offset not yet reached
        // to that byte.
        if (code == 0) {
            stop_at(character.origin);
            return false;
        }
        if (state == BEFORE_WORD && uisspace(code))
            return true;
        if (state == BEFORE_WORD) {
            reading.word_begin = character.origin;
            state = WORD;
        }
        if (state == WORD && !ends_word(code)) {
            add_to_word(code);
            return true;
        }
        if (state == WORD) {
            // The first character after the blanks was '=' or '#': no word, so nothing more is
            // read.
            if (word_length == 0)
                return false;  // a comment
            reading.name_end = character.origin;
            state = SEPARATOR;
        }
        if (state == SEPARATOR && (uisspace(code) || code == '='))
            return true;
        if (state == SEPARATOR) {
            reading.value_begin = character.origin;
            state = VALUE;
        }
        // value_end moves only past non-blank characters. In "a = b c  " the value runs from 'b'
        // to the end of 'c', keeping the inner blank and dropping the trailing ones.
        if (!uisspace(code))
            reading.value_end = character.origin_end;
        return true;
    }

    // Where the reading ended before the line's end.
    void stop_at(size_t origin)
    {
        if (state == BEFORE_WORD)
            reading.word_begin = origin;
        // The tests with <= rely on the enum's order: a stop sets the offsets of the current state
        // and of every later one.
        if (state <= WORD)
            reading.name_end = origin;
        if (state <= SEPARATOR)
            reading.value_begin = reading.value_end = origin;
    }

    LibraryLineReading result()
    {
        // The test word_length >= 2 keeps first and last from being the same character: "[]" is a
        // header, "[" alone a setting.
        if (word_length == 0)
            reading.kind = LibraryLineReading::COMMENT;
        else if (word_length >= 2 && first == '[' && last == ']')
            reading.kind = LibraryLineReading::HEADER;
        else
            reading.kind = LibraryLineReading::SETTING;
        return reading;
    }

private:
    void add_to_word(int code)
    {
        if (word_length == 0)
            first = code;
        last = code;
        word_length++;
        // word_length counts characters, not bytes. Once past longest_key the key stays empty,
        // while first and last are still tracked, so a long header is still a header.
        if (word_length > longest_key) {
            reading.long_word = true;
            reading.key.clear();
        } else {
            reading.key += (char32_t)utolower(code);
        }
    }

    enum State { BEFORE_WORD, WORD, SEPARATOR, VALUE } state = BEFORE_WORD;
    size_t longest_key;
    size_t word_length = 0;
    int first = 0, last = 0;
    LibraryLineReading reading;
};

}  // namespace

LibraryLineReading read_library_line(const char *line, size_t size, size_t longest_key)
{
    LineReader reader(size, longest_key);
    LibraryLineWalk walk(line, size);
    LibraryCharacter character;
    while (walk.next(character) && reader.take(character)) {
    }
    return reader.result();
}

namespace {

// Hands `take` the bytes of each character of the value, while it wants more.
template <typename Take>
void walk_value(const char *line, size_t size, const LibraryLineReading &reading, Take take)
{
    LibraryLineWalk walk(line, size);
    LibraryCharacter character;
    while (walk.next(character) && character.origin < reading.value_end) {
        if (character.origin >= reading.value_begin && !take(character.bytes, character.size))
            return;
    }
}

}  // namespace

bool library_value_is(const char *line, size_t size, const LibraryLineReading &reading, const std::string &value)
{
    size_t matched = 0;
    bool same = true;
    walk_value(line, size, reading, [&](const char *bytes, size_t length) {
        // A chunk that does not match returns false and ends the walk. An empty value is never
        // handed on, so it equals only an empty `value`.
        same = matched + length <= value.size() && value.compare(matched, length, bytes, length) == 0;
        matched += length;
        return same;
    });
    return same && matched == value.size();
}

std::string library_value(const char *line, size_t size, const LibraryLineReading &reading, size_t most)
{
    std::string value;
    walk_value(line, size, reading, [&](const char *bytes, size_t length) {
        value.append(bytes, length);
        // The last character may run past `most`, and substr then cuts it: with `most` 3, "ab"
        // followed by a two-byte character keeps that character's first byte alone.
        return value.size() < most;
    });
    return value.substr(0, most);
}
