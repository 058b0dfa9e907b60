#include "core/config/library_config_lines.h"

#include <allegro.h>

std::vector<ConfigLine> split_config_lines(const std::string &text)
{
    std::vector<ConfigLine> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        ConfigLine line;
        line.begin = pos;
        line.end = text.find_first_of("\r\n", pos);
        if (line.end == std::string::npos)
            line.end = text.size();
        line.next = line.end;
        if (line.next < text.size()) {
            char first = text[line.next++];
            char pair = first == '\r' ? '\n' : '\r';
            if (line.next < text.size() && text[line.next] == pair)
                line.next++;
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

namespace {

const char *skip_blanks(const char *s)
{
    while (*s && uisspace(ugetc(s)))
        s += uwidth(s);
    return s;
}

// Where the line's first word ends.
const char *word_end(const char *word)
{
    while (*word && !uisspace(ugetc(word)) && *word != '=' && *word != '#')
        word += uwidth(word);
    return word;
}

}  // namespace

std::string config_line_word(const std::string &line)
{
    const char *word = skip_blanks(line.c_str());
    return std::string(word, word_end(word) - word);
}

bool is_section_header(const std::string &line)
{
    const std::string word = config_line_word(line);
    return word.size() >= 2 && word.front() == '[' && word.back() == ']';
}

bool is_comment(const std::string &line)
{
    return config_line_word(line).empty() && !is_empty_for_library(line);
}

bool is_empty_for_library(const std::string &line)
{
    return line.empty() || line[0] == '\0';
}

bool is_glued_when_written(const std::string &line)
{
    const char *word = skip_blanks(line.c_str());
    if (*word != '[')
        return false;
    // The value starts after the blanks and '=' that follow the word; one
    // that starts with '#' ends the word again when read back.
    const char *value = word_end(word);
    while (*value && (uisspace(ugetc(value)) || *value == '='))
        value += uwidth(value);
    return *value && *value != '#';
}

bool LibraryLineBuffer::takes(size_t width, bool ends_line)
{
    if (used >= size - 1)
        size *= 2;
    if (used + width > size || (ends_line && used + width == size))
        return false;
    used += width;
    return true;
}

void LibraryLineBuffer::next_line()
{
    used = 0;
    size = 256;
}
