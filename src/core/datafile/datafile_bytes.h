#pragma once

#include <cstddef>

class CUnpackedDatafile;

// Bytes of a datafile, of one of its objects or of a part of one, read from
// the front. A read that finds too few bytes fails and leaves the value
// alone. The bytes of a whole datafile are read from disk, or unpacked, as
// reads need them.
class CDatafileBytes {
public:
    CDatafileBytes() = default;
    CDatafileBytes(const unsigned char *base, size_t from, size_t end) : base(base), at(from), end(end), there(end)
    {
    }
    // The datafile from `from` to wherever its bytes end.
    CDatafileBytes(CUnpackedDatafile &growing, size_t from);

    // Where the next read starts, counted from the front of the whole.
    size_t offset() const { return at; }
    // The next byte; the bytes of a whole datafile move as more are read.
    const unsigned char *here() const;

    bool has(size_t count) { return count <= end - at && (at + count <= there || read_on(at + count)); }
    // False when fewer than `count` bytes can follow, judged without reading on.
    bool may_have(size_t count) const;
    // The bytes that are left, without reading on: in a datafile packed
    // whole, those unpacked so far.
    size_t left() const;

    // The library's "m" readers, most significant byte first.
    bool long_value(long &value);
    bool word(int &value);
    bool signed_word(int &value);
    bool byte(int &value);
    // The library's "i" readers, least significant byte first.
    bool little_signed_word(long &value);
    bool little_signed_long(long &value);

    bool skip(size_t count);
    // Skips bytes that nothing will look at: a plain file is not read there.
    bool pass(size_t count);
    // As pass(), for bytes that nothing after them is read beyond either:
    // where passing them would mean unpacking them (a datafile packed whole),
    // the bytes end here instead.
    bool leave_unread(size_t count);
    // Bytes before the next are not looked at again: those of a whole
    // datafile may be let go.
    void let_go();
    // True when the next `count` bytes are a plain file's on disk, 64 kB or
    // more: better handed on by the kernel than read here.
    bool may_hand_on(size_t count) const;
    // The next `count` bytes as bytes of their own, skipped here; they stay
    // in place until more of the whole datafile is read.
    bool take(size_t count, CDatafileBytes &part);

private:
    // Reads the whole datafile on to `to`; true when its bytes reach there.
    bool read_on(size_t to);
    // The next `count` bytes, which the read is then past; NULL when there
    // are fewer.
    const unsigned char *next(size_t count);

    const unsigned char *base = nullptr;
    size_t at = 0, end = 0;
    // As far as the bytes are known to be there.
    size_t there = 0;
    CUnpackedDatafile *growing = nullptr;
};

// Writes `value` as the library's "m" readers read a long.
void put_long(unsigned char *at, long value);
