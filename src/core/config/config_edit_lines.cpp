#include "core/config/config_edit_lines.h"

namespace {

// Control characters keep the marks apart from any line a player writes.
const std::string OWN_LINE_MARK = "#\x01\x02rolvi own line ";

// What the library wrote, a line for each of its entries.
std::vector<std::string> written_lines(const std::string &written)
{
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < written.size();) {
        size_t end = written.find('\n', pos);
        if (end == std::string::npos)
            end = written.size();
        lines.push_back(written.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// The own line that `line` marks, or -1 when it is no mark.
int marked_own_line(const std::string &line)
{
    if (line.compare(0, OWN_LINE_MARK.size(), OWN_LINE_MARK) != 0)
        return -1;
    return std::stoi(line.substr(OWN_LINE_MARK.size()));
}

// For each line, whether an empty line goes before it: before each section
// header but the first, and the comments right above it, where the line
// before is not empty.
std::vector<bool> gaps_before(const std::string &text, const std::vector<ConfigLine> &lines)
{
    std::vector<std::string> line_texts;
    for (const ConfigLine &line : lines)
        line_texts.push_back(text.substr(line.begin, line.end - line.begin));
    std::vector<bool> gap_before(lines.size(), false);
    bool after_header = false;
    for (size_t i = 0; i < lines.size(); i++) {
        if (!is_section_header(line_texts[i]))
            continue;
        size_t top = i;
        while (top > 0 && is_comment(line_texts[top - 1]))
            top--;
        if (after_header && top > 0 && !is_empty_for_library(line_texts[top - 1]))
            gap_before[top] = true;
        after_header = true;
    }
    return gap_before;
}

}  // namespace

std::string separate_sections(const std::string &text)
{
    const std::vector<ConfigLine> lines = split_config_lines(text);
    const std::vector<bool> gap_before = gaps_before(text, lines);
    std::string separated;
    for (size_t i = 0; i < lines.size(); i++) {
        // The line break of the line before, which cannot pair with it into
        // one break as "\r" and "\n" would.
        if (gap_before[i])
            separated.append(text, lines[i - 1].end, lines[i - 1].next - lines[i - 1].end);
        separated.append(text, lines[i].begin, lines[i].next - lines[i].begin);
    }
    return separated;
}

std::string mark_own_lines(const std::string &text, const std::vector<OwnLine> &own_lines)
{
    const std::vector<ConfigLine> lines = split_config_lines(text);
    std::string marked;
    size_t own = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (own < own_lines.size() && own_lines[own].line == i)
            marked += OWN_LINE_MARK + std::to_string(own++) + "\n";
        marked.append(text, lines[i].begin, lines[i].next - lines[i].begin);
    }
    return marked;
}

std::string put_back_own_lines(const std::string &as_read, const std::string &edited,
                               const std::vector<OwnLine> &own_lines)
{
    // How the library wrote each own line with no edit.
    const std::vector<std::string> read = written_lines(as_read);
    std::vector<std::string> as_written(own_lines.size());
    for (size_t i = 0; i + 1 < read.size(); i++) {
        int own = marked_own_line(read[i]);
        if (own >= 0 && own < (int)own_lines.size())
            as_written[own] = read[i + 1];
    }

    std::vector<std::string> lines = written_lines(edited);
    std::string text;
    for (size_t i = 0; i < lines.size(); i++) {
        int own = marked_own_line(lines[i]);
        if (own < 0)
            text += lines[i] + "\n";
        else if (own < (int)own_lines.size() && i + 1 < lines.size() && lines[i + 1] == as_written[own])
            lines[i + 1] = own_lines[own].bytes;
    }
    return text;
}
