#include "frontend/credits_scroll.h"

namespace {

// Bytes at or below this, taken as signed, end a line: the control
// characters and everything from 0x80 up.
const signed char LAST_LINE_END = 13;

bool ends_line(unsigned char byte)
{
    return (signed char)byte <= LAST_LINE_END;
}

} // namespace

CCreditsScroll::CCreditsScroll(const unsigned char *text, int size)
    : text(text), size(size), p(0), slots(SLOTS)
{
}

void CCreditsScroll::shift_and_read()
{
    for (int i = 0; i < SLOTS - 1; i++)
        slots[i].swap(slots[i + 1]);
    slots[SLOTS - 1].clear();

    if (p < size)
        read_line(slots[SLOTS - 1]);
    else
        p++;
    if (p > size + SLOTS)
        p = 0;
}

void CCreditsScroll::read_line(std::string &line)
{
    while (p < size && !ends_line(text[p]))
        line += (char)text[p++];
    while (p < size && ends_line(text[p]))
        p++;
    if (p >= size)
        p = size + 1;
}
