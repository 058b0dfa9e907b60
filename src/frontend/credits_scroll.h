#pragma once

#include <string>
#include <vector>

// The lines of the credits on their way up the screen: 30 slots, top first,
// fed one text line at a time from the bottom. After the last line of the
// text come 30 empty slots, then the text starts again.
class CCreditsScroll {
public:
    static const int SLOTS = 30;

    CCreditsScroll(const unsigned char *text, int size);

    // Moves every slot up by one and reads the next line into the bottom slot.
    void shift_and_read();

    const std::string &slot(int i) const { return slots[i]; }

private:
    void read_line(std::string &line);

    const unsigned char *text;
    int size;
    int p;
    std::vector<std::string> slots;
};
