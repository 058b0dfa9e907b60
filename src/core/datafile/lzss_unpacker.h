#pragma once

#include <cstddef>

// Unpacks the library's LZSS streams: whole datafiles written packed and
// objects packed one by one. A back-reference copies bytes from a window of
// the last 4096 unpacked, which the library's unpacker starts with all zero
// but for its last 18 bytes, left unset: a reference into those among a
// stream's first bytes unpacks to whatever memory held. This unpacker stops
// at such a reference instead.
class CLzssUnpacker {
public:
    // Two packed bytes never unpack to more than 18.
    static constexpr size_t MOST_UNPACKED_PER_PACKED_BYTE = 9;

    // Every unpacked byte goes to `out`, in order from its first; the bytes
    // already there are the window. `room` bytes may be written there.
    CLzssUnpacker(unsigned char *out, size_t room);
    // The bytes out from the `from`th on now stand at `to`, at least the
    // window's worth before the last unless that is all of them, and there
    // is room up to the `room`th byte out.
    void moved_to(unsigned char *to, size_t from, size_t room)
    {
        out = to;
        out_from = from;
        this->room = room;
    }

    // The next packed bytes, which stay in place until used up: all of them
    // at once, or the stream in parts, `last` saying whether more follow.
    void feed(const unsigned char *packed, size_t size, bool last);

    // Unpacks until `end` (at most `room`) bytes are out in all, the packed
    // bytes fed run out or reached_unset_byte(). A token cut off by the end of
    // the last bytes unpacks to nothing, as in the library. Returns how many
    // bytes are out in all.
    size_t unpack_to(size_t end);

    bool reached_unset_byte() const { return unset; }
    // True when unpacking stopped for want of more packed bytes.
    bool wants_more() const { return hungry; }
    // Bytes of the last feed used so far.
    size_t consumed() const { return at; }

    // The bytes a back-reference reaches back over.
    static constexpr size_t WINDOW = 4096;

private:
    // The library writes the window from here on, so its bytes from here to
    // the end are unset until written.
    static constexpr size_t FIRST_WRITTEN = WINDOW - 18;

    unsigned char *out;
    size_t out_from = 0;
    size_t room;
    const unsigned char *packed = nullptr;
    size_t size = 0;
    bool last = true;
    size_t at = 0;
    size_t produced = 0;
    unsigned int flags = 0;
    size_t copy_distance = 0;
    size_t copy_left = 0;
    bool unset = false;
    bool hungry = false;
};
