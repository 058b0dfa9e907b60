#include "core/datafile/lzss_unpacker.h"

#include <algorithm>
#include <cstring>

namespace {

// A back-reference copies at least this many bytes.
const size_t SHORTEST_COPY = 3;
// The most bytes a token takes: a flag byte and a back-reference.
const size_t LONGEST_TOKEN = 3;
// Copies of bytes at least this far back go as one block of this size.
const size_t BLOCK = 16;
// A group of eight tokens: its byte of flags and at most two bytes a token,
// which unpack to at most 18 bytes each.
const size_t GROUP_BYTES = 1 + 8 * 2;
const size_t GROUP_MOST = 8 * 18;

// Copies `n` bytes from `distance` back; `room` bytes may be written. A copy
// from nearer back than `n` repeats the bytes it has just written, every
// `distance` bytes: what is written so far may be copied on at once, from as
// many whole repeats back, so each copy doubles the next.
void copy_back(unsigned char *to, size_t distance, size_t n, size_t room)
{
    const unsigned char *from = to - distance;
    if (distance >= BLOCK && room >= BLOCK) {
        // Bytes past the n copied are written over later.
        std::memcpy(to, from, BLOCK);
        for (size_t i = BLOCK; i < n; i++)
            to[i] = from[i];
        return;
    }
    if (distance == 1) {
        std::memset(to, *from, n);
        return;
    }
    for (size_t done = 0; done < n;) {
        size_t back = (done + distance) / distance * distance;
        size_t part = std::min(back, n - done);
        std::memcpy(to + done, to + done - back, part);
        done += part;
    }
}

}  // namespace

CLzssUnpacker::CLzssUnpacker(unsigned char *out, size_t room) : out(out), room(room) {}

void CLzssUnpacker::feed(const unsigned char *bytes, size_t count, bool is_last)
{
    packed = bytes;
    size = count;
    last = is_last;
    at = 0;
    hungry = false;
}

// Tokens: one flag bit, then a byte as it is or a back-reference of two
// bytes, twelve bits of window position and four of length. Unpacked byte k
// was written to the window at (FIRST_WRITTEN + k) % WINDOW, so a position
// names the byte a fixed distance back. The state lives in locals while it
// runs: writes through `out` could change any member as far as the compiler
// knows.
size_t CLzssUnpacker::unpack_to(size_t end)
{
    const unsigned char *const input = packed;
    const size_t input_size = size, output_room = room, output_from = out_from;
    unsigned char *const output = out;
    size_t made = produced, in = at, distance = copy_distance, left = copy_left;
    unsigned int bits = flags;
    bool stopped = unset;
    while (!stopped) {
        // A whole group of eight tokens after its byte of flags, all there,
        // with room for the most they unpack to, and none reaching back
        // before the stream's first byte: no bound to look at on the way.
        if (left == 0 && (bits >> 1 & 256) == 0 && made >= WINDOW && input_size - in >= GROUP_BYTES &&
            end - made >= GROUP_MOST && output_room - made >= GROUP_MOST + BLOCK) {
            unsigned int group = input[in++];
            for (int token = 0; token < 8; token++, group >>= 1) {
                if (group & 1) {
                    output[made++ - output_from] = input[in++];
                    continue;
                }
                size_t position = input[in] | (input[in + 1] & 0xF0) << 4;
                size_t n = (input[in + 1] & 0x0F) + SHORTEST_COPY;
                in += 2;
                copy_back(output + (made - output_from), ((FIRST_WRITTEN + made - position - 1) & (WINDOW - 1)) + 1, n,
                          output_room - made);
                made += n;
            }
            bits = 0;
            continue;
        }
        if (left > 0) {
            if (made >= end)
                break;
            if (made < distance) {
                // Before the stream's first byte: the window as the library
                // starts it.
                stopped = ((FIRST_WRITTEN + WINDOW + made - distance) & (WINDOW - 1)) >= FIRST_WRITTEN;
                if (!stopped) {
                    output[made++ - output_from] = 0;
                    left--;
                }
                continue;
            }
            size_t n = std::min(left, end - made);
            copy_back(output + (made - output_from), distance, n, output_room - made);
            made += n;
            left -= n;
            continue;
        }
        if (made >= end)
            break;
        // A token is begun only when all of it is there or nothing follows.
        if (input_size - in < LONGEST_TOKEN && !last) {
            hungry = true;
            break;
        }
        if (((bits >>= 1) & 256) == 0) {
            if (in >= input_size)
                break;
            bits = input[in++] | 0xFF00;
        }
        if (bits & 1) {
            if (in >= input_size)
                break;
            output[made++ - output_from] = input[in++];
            continue;
        }
        // A token cut off by the end unpacks to nothing.
        if (input_size - in < 2) {
            in = input_size;
            break;
        }
        size_t position = input[in] | (input[in + 1] & 0xF0) << 4;
        left = (input[in + 1] & 0x0F) + SHORTEST_COPY;
        in += 2;
        distance = ((FIRST_WRITTEN + made - position - 1) & (WINDOW - 1)) + 1;
    }
    at = in;
    flags = bits;
    copy_distance = distance;
    copy_left = left;
    produced = made;
    unset = stopped;
    return made;
}
