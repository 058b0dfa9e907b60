#pragma once

#include <string>

// The characters of the level sources: one per tile type, the same on both
// layers. Read from data/levels/legend.txt.
class CTileLegend {
public:
    static constexpr int NO_TILE = 0;
    static constexpr int UNKNOWN = -1;

    CTileLegend();

    // Reads the legend text; false with `error` set ("line N: ...") when a
    // line is malformed, a character is given twice or a reserved one is used.
    bool parse(const std::string &text, std::string &error);

    // The tile type of a grid character: 1 to 255, NO_TILE for '.' and ' ',
    // UNKNOWN for a character the legend does not know ('S' included).
    int tile_for(char c) const;

    // The character of a tile type, or 0 when none stands for it.
    char char_for(int tile_type) const;

private:
    int tile_of_char[256];
};
