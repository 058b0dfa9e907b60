/*
 * Reads values from the front of a byte range. The range is either fixed memory (base, at, end) or
 * a whole datafile in CUnpackedDatafile that is read or unpacked on demand. `there` records how
 * far bytes are known to exist, and has() calls read_on only past that point. Each typed reader
 * takes its bytes through next(), so a short read returns false and leaves the value unchanged.
 */
#include "core/datafile/datafile_bytes.h"

#include "core/datafile/unpacked_datafile.h"

#include <cstdint>

CDatafileBytes::CDatafileBytes(CUnpackedDatafile &growing, size_t from)
    : at(from), end(SIZE_MAX), there(growing.size()), growing(&growing)
{
}

const unsigned char *CDatafileBytes::here() const
{
    // The bytes of a growing datafile can move as more are read, so the pointer is looked up on
    // every call and not stored.
    return growing ? growing->at(at) : base + at;
}

bool CDatafileBytes::read_on(size_t to)
{
    if (!growing || !growing->reach(to))
        return false;
    there = growing->size();
    return true;
}

bool CDatafileBytes::may_have(size_t count) const
{
    // For fixed bytes, end is never below at, so end - at cannot wrap.
    if (!growing)
        return count <= end - at;
    // The at <= most() check comes first so that most() - at cannot wrap when the read is already
    // past the known largest size.
    return at <= growing->most() && count <= growing->most() - at;
}

size_t CDatafileBytes::left() const
{
    if (!growing)
        return end - at;
    // Before the size is known, only the bytes unpacked so far are counted.
    size_t last = growing->size_is_known() ? growing->most() : growing->size();
    return last > at ? last - at : 0;
}

const unsigned char *CDatafileBytes::next(size_t count)
{
    if (!has(count))
        return nullptr;
    const unsigned char *b = here();
    at += count;
    return b;
}

bool CDatafileBytes::long_value(long &value)
{
    const unsigned char *b = next(4);
    if (!b)
        return false;
    // Sign-extended through int32_t, so bytes 80 00 00 00 give -2147483648.
    value = (int32_t)((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
    return true;
}

bool CDatafileBytes::word(int &value)
{
    const unsigned char *b = next(2);
    if (!b)
        return false;
    value = b[0] << 8 | b[1];
    return true;
}

bool CDatafileBytes::signed_word(int &value)
{
    if (!word(value))
        return false;
    // Sign-extends the word: bytes FF FF give 65535 from word(), then -1 here.
    value = (int16_t)value;
    return true;
}

bool CDatafileBytes::byte(int &value)
{
    const unsigned char *b = next(1);
    if (!b)
        return false;
    value = *b;
    return true;
}

bool CDatafileBytes::little_signed_word(long &value)
{
    const unsigned char *b = next(2);
    if (!b)
        return false;
    // Least significant byte first: bytes 34 12 give 0x1234.
    value = (int16_t)(b[1] << 8 | b[0]);
    return true;
}

bool CDatafileBytes::little_signed_long(long &value)
{
    const unsigned char *b = next(4);
    if (!b)
        return false;
    value = (int32_t)((uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0]);
    return true;
}

bool CDatafileBytes::skip(size_t count)
{
    if (!has(count))
        return false;
    at += count;
    return true;
}

bool CDatafileBytes::pass(size_t count)
{
    // Unlike skip(), this tests only the end limit and then lets pass_to move the whole datafile
    // on, so the skipped bytes are not read here.
    if (count > end - at || (growing && !growing->pass_to(at + count)))
        return false;
    at += count;
    return true;
}

bool CDatafileBytes::leave_unread(size_t count)
{
    if (!growing || growing->size_is_known())
        return pass(count);
    // With the end set to the current offset, every later read of this range fails.
    end = at;
    return true;
}

void CDatafileBytes::let_go()
{
    if (growing)
        growing->let_go_before(at);
}

bool CDatafileBytes::may_hand_on(size_t count) const
{
    return growing && growing->may_hand_on(count);
}

bool CDatafileBytes::take(size_t count, CDatafileBytes &part)
{
    if (!has(count))
        return false;
    // base is shifted back by `at` so that the part's offsets are still counted from the front of
    // the whole datafile.
    part = CDatafileBytes(here() - at, at, at + count);
    at += count;
    return true;
}

void put_long(unsigned char *at, long value)
{
    // Writes the most significant byte first: 0x01020304 becomes 01 02 03 04.
    for (int i = 0; i < 4; i++)
        at[i] = (unsigned char)(value >> (24 - 8 * i));
}
