#pragma once

#include <cstddef>

// Memory lent for one job and kept for the next. On some systems every page
// of fresh memory costs a fault dearer than unpacking the bytes it holds, so
// the buffer the datafiles are unpacked into is not given back to the system
// between them, unless it grew beyond what the game's own data needs.
class CScratchBuffer {
public:
    // At least `size` bytes, not cleared; data() is NULL when there is no
    // memory for them.
    explicit CScratchBuffer(size_t size);
    ~CScratchBuffer();

    CScratchBuffer(const CScratchBuffer &) = delete;
    CScratchBuffer &operator=(const CScratchBuffer &) = delete;

    unsigned char *data() const { return bytes; }

private:
    unsigned char *bytes;
    size_t size;
    bool borrowed;
};
