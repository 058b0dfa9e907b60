#include "core/datafile/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

const size_t SMALLEST_ROOM = 1 << 12;

}  // namespace

CByteBuffer::~CByteBuffer()
{
    std::free(bytes);
}

void CByteBuffer::reserve(size_t size, size_t most)
{
    if (size <= room)
        return;
    size_t grown = std::max(size, std::min(std::max(room + room / 2, SMALLEST_ROOM), most));
    void *moved = std::realloc(bytes, grown);
    if (!moved)
        throw std::bad_alloc();
    bytes = static_cast<unsigned char *>(moved);
    room = grown;
}
