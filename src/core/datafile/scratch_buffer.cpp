#include "core/datafile/scratch_buffer.h"

#include <sys/mman.h>

namespace {

// A kept buffer larger than this is given back after use.
const size_t MOST_KEPT = 64u << 20;

// Mapped, not allocated: most of it may never be written, which then costs
// nothing, and giving it back returns it to the system at once.
unsigned char *map_bytes(size_t size)
{
    void *at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return at == MAP_FAILED ? nullptr : static_cast<unsigned char *>(at);
}

struct Kept {
    ~Kept() { release(); }

    void release()
    {
        if (bytes)
            munmap(bytes, size);
        bytes = nullptr;
        size = 0;
    }

    unsigned char *bytes = nullptr;
    size_t size = 0;
    bool lent = false;
};

Kept &kept()
{
    static Kept buffer;
    return buffer;
}

}  // namespace

CScratchBuffer::CScratchBuffer(size_t size) : bytes(nullptr), size(size == 0 ? 1 : size), borrowed(!kept().lent)
{
    if (!borrowed) {
        // Lent already: this one is its own.
        bytes = map_bytes(this->size);
        return;
    }
    Kept &buffer = kept();
    if (buffer.size < this->size) {
        buffer.release();
        buffer.bytes = map_bytes(this->size);
        buffer.size = buffer.bytes ? this->size : 0;
    }
    buffer.lent = buffer.bytes != nullptr;
    bytes = buffer.bytes;
}

CScratchBuffer::~CScratchBuffer()
{
    if (!borrowed) {
        if (bytes)
            munmap(bytes, size);
        return;
    }
    Kept &buffer = kept();
    buffer.lent = false;
    if (buffer.size > MOST_KEPT)
        buffer.release();
}
