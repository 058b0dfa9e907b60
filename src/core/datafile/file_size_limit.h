#pragma once

#include <sys/resource.h>

#include <cstddef>

// The file-size limit (RLIMIT_FSIZE, as ulimit -f sets it) counts what is
// written to a file in memory as much as to a file on disk, and a write past
// it ends the program by SIGXFSZ. While this lives, files of `size` bytes
// may be written wherever the limit's hard value allows it: its soft value
// is raised for that time, and put back after.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(size_t size);
    ~CFileSizeLimit();

    CFileSizeLimit(const CFileSizeLimit &) = delete;
    CFileSizeLimit &operator=(const CFileSizeLimit &) = delete;

    // False when even the hard value is below `size`.
    bool allows() const { return allowed; }
    // The most bytes the limit may be raised to.
    unsigned long long most_bytes() const { return before.rlim_max; }

private:
    rlimit before;
    bool allowed = true;
    bool raised = false;
};
