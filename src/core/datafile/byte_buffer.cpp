#include "core/datafile/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

const size_t SMALLEST_ROOM = 1 << 12;
// Growing by half again stops at this much: a little more after a large
// piece is cheaper to add than half its size again.
const size_t LARGEST_GROWTH = 1 << 22;

}  // namespace

CByteBuffer::~CByteBuffer()
{
    std::free(bytes);
}

void CByteBuffer::reserve(size_t size, size_t most)
{
    if (size <= room)
        return;
    size_t grown = std::max(size, std::min(std::max(room + std::min(room / 2, LARGEST_GROWTH), SMALLEST_ROOM), most));
    void *moved = std::realloc(bytes, grown);
    if (!moved)
        throw std::bad_alloc();
    bytes = static_cast<unsigned char *>(moved);
    room = grown;
}
