#include "core/datafile/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// A buffer starts with room for the few blocks of a datafile it holds at a
// time: growing by moving costs a fault for every page of every move, and
// room not written to costs nothing.
const size_t SMALLEST_ROOM = 1 << 14;
// Growing by half again stops at this much: a little more after a large
// piece is cheaper to add than half its size again.
const size_t LARGEST_GROWTH = 1 << 22;

// The memory of buffers let go of, kept for the next ones of the thread:
// memory handed back to the system costs as much to hand back as it costs
// a fault for every page when it is taken again. A few buffers of a check
// hold a few blocks of a datafile at a time: kept up to that size.
class KeptMemory {
public:
    ~KeptMemory()
    {
        for (Block &block : blocks)
            std::free(block.bytes);
    }

    bool keep(unsigned char *bytes, size_t room)
    {
        if (room > LARGEST)
            return false;
        for (Block &block : blocks)
            if (!block.bytes) {
                block = {bytes, room};
                return true;
            }
        return false;
    }

    // The largest block kept, taken; NULL when none is.
    unsigned char *take(size_t &room)
    {
        Block *largest = nullptr;
        for (Block &block : blocks)
            if (block.bytes && (!largest || block.room > largest->room))
                largest = &block;
        if (!largest)
            return nullptr;
        unsigned char *bytes = largest->bytes;
        room = largest->room;
        *largest = {nullptr, 0};
        return bytes;
    }

private:
    static const size_t LARGEST = 1 << 18;
    struct Block {
        unsigned char *bytes;
        size_t room;
    };
    Block blocks[4] = {};
};

thread_local KeptMemory kept;

}  // namespace

CByteBuffer::~CByteBuffer()
{
    if (bytes && !kept.keep(bytes, room))
        std::free(bytes);
}

void CByteBuffer::reserve(size_t size, size_t most)
{
    if (!bytes)
        bytes = kept.take(room);
    if (size <= room)
        return;
    size_t grown = std::max(size, std::min(std::max(room + std::min(room / 2, LARGEST_GROWTH), SMALLEST_ROOM), most));
    void *moved = std::realloc(bytes, grown);
    if (!moved)
        throw std::bad_alloc();
    bytes = static_cast<unsigned char *>(moved);
    room = grown;
}
