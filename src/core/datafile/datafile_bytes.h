#pragma once

#include <cstddef>

class CUnpackedDatafile;

// Bytes of a datafile, of one of its objects or of a part of one, read from
// the front. A read that finds too few bytes fails and leaves the value
// alone. The bytes of a file packed whole are unpacked as reads need them.
class CDatafileBytes {
public:
    CDatafileBytes() = default;
    CDatafileBytes(const unsigned char *base, size_t from, size_t end) : base(base), at(from), end(end) {}
    // The datafile from `from` to wherever its bytes end.
    CDatafileBytes(CUnpackedDatafile &growing, size_t from);

    // Where the next read starts, counted from the front of the whole.
    size_t offset() const { return at; }
    const unsigned char *here() const { return base + at; }

    bool has(size_t count);
    // Every byte that is left; a file packed whole is unpacked to its end.
    size_t left();

    // The library's "m" readers, most significant byte first.
    bool long_value(long &value);
    bool word(int &value);
    bool signed_word(int &value);
    bool byte(int &value);
    // The library's "i" readers, least significant byte first.
    bool little_signed_word(long &value);
    bool little_signed_long(long &value);

    bool skip(size_t count);
    // The next `count` bytes as bytes of their own, skipped here.
    bool take(size_t count, CDatafileBytes &part);

private:
    const unsigned char *base = nullptr;
    size_t at = 0, end = 0;
    CUnpackedDatafile *growing = nullptr;
};
