#pragma once

#include <cstddef>
#include <cstdint>

// Bytes that grow as they are written, on the heap. What a buffer let go of
// held, up to a size, is kept for the next buffers of the thread, as fresh
// memory costs a fault for every page. Nothing is cleared. Memory that
// cannot be had throws std::bad_alloc.
class CByteBuffer {
public:
    CByteBuffer() = default;
    ~CByteBuffer();

    CByteBuffer(const CByteBuffer &) = delete;
    CByteBuffer &operator=(const CByteBuffer &) = delete;

    // The bytes move when they grow.
    unsigned char *data() const { return bytes; }
    // Room for `size` bytes in all, the bytes there kept: grows by half again
    // at least, but not past `most` unless `size` is.
    void reserve(size_t size, size_t most = SIZE_MAX);

private:
    unsigned char *bytes = nullptr;
    size_t room = 0;
};
