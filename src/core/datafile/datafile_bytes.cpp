#include "core/datafile/datafile_bytes.h"

#include "core/datafile/unpacked_datafile.h"

#include <cstdint>

CDatafileBytes::CDatafileBytes(CUnpackedDatafile &growing, size_t from)
    : base(growing.bytes()), at(from), end(SIZE_MAX), growing(&growing)
{
}

bool CDatafileBytes::has(size_t count)
{
    return count <= end - at && (!growing || growing->reach(at + count));
}

size_t CDatafileBytes::left()
{
    if (!growing)
        return end - at;
    growing->reach(SIZE_MAX);
    return growing->size() - at;
}

bool CDatafileBytes::long_value(long &value)
{
    if (!has(4))
        return false;
    const unsigned char *b = here();
    value = (int32_t)((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
    at += 4;
    return true;
}

bool CDatafileBytes::word(int &value)
{
    if (!has(2))
        return false;
    value = here()[0] << 8 | here()[1];
    at += 2;
    return true;
}

bool CDatafileBytes::signed_word(int &value)
{
    if (!word(value))
        return false;
    value = (int16_t)value;
    return true;
}

bool CDatafileBytes::byte(int &value)
{
    if (!has(1))
        return false;
    value = base[at++];
    return true;
}

bool CDatafileBytes::little_signed_word(long &value)
{
    if (!has(2))
        return false;
    value = (int16_t)(here()[1] << 8 | here()[0]);
    at += 2;
    return true;
}

bool CDatafileBytes::little_signed_long(long &value)
{
    if (!has(4))
        return false;
    const unsigned char *b = here();
    value = (int32_t)((uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0]);
    at += 4;
    return true;
}

bool CDatafileBytes::skip(size_t count)
{
    if (!has(count))
        return false;
    at += count;
    return true;
}

bool CDatafileBytes::take(size_t count, CDatafileBytes &part)
{
    if (!has(count))
        return false;
    part = CDatafileBytes(base, at, at + count);
    at += count;
    return true;
}
