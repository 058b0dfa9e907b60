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

size_t byte_order_mark_length(const std::string &text)
{
    const std::string mark = "\xEF\xBB\xBF";
    return text.compare(0, mark.size(), mark) == 0 ? mark.size() : 0;
}

namespace {

bool is_blank(const char *s)
{
    return uisspace(ugetc(s));
}

const char *skip_blanks(const char *s)
{
    while (*s && is_blank(s))
        s += uwidth(s);
    return s;
}

const char *word_end(const char *word)
{
    while (*word && !is_blank(word) && *word != '=' && *word != '#')
        word += uwidth(word);
    return word;
}

std::string config_line_word(const std::string &line)
{
    const ConfigLineParts parts = config_line_parts(line);
    return line.substr(parts.word_begin, parts.word_end - parts.word_begin);
}

}  // namespace

ConfigLineParts config_line_parts(const std::string &line)
{
    const char *start = line.c_str();
    const char *word = skip_blanks(start);
    const char *value = word_end(word);
    ConfigLineParts parts;
    parts.word_begin = word - start;
    parts.word_end = value - start;
    while (*value && (is_blank(value) || *value == '='))
        value += uwidth(value);
    parts.value_begin = value - start;
    const char *value_end = value, *note = nullptr, *blanks = nullptr;
    for (const char *c = value; *c; c += uwidth(c)) {
        if (is_blank(c)) {
            blanks = blanks ? blanks : c;
            continue;
        }
        if (*c == '#' && blanks && !note)
            note = blanks;
        blanks = nullptr;
        value_end = c + uwidth(c);
    }
    parts.value_end = value_end - start;
    parts.note_begin = note ? note - start : parts.value_end;
    return parts;
}

std::u32string config_name_key(const std::string &name)
{
    std::u32string key;
    for (const char *c = name.c_str(); *c; c += uwidth(c))
        key += (char32_t)utolower(ugetc(c));
    return key;
}

bool is_section_header(const std::string &line)
{
    const std::string word = config_line_word(line);
    return word.size() >= 2 && word.front() == '[' && word.back() == ']';
}

bool is_setting(const std::string &line)
{
    return !config_line_word(line).empty() && !is_section_header(line);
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
