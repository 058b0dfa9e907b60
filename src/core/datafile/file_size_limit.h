#pragma once

#include <sys/resource.h>

// The file-size limit (RLIMIT_FSIZE, as ulimit -f sets it) counts what is
// written to a file in memory as much as to a file on disk. While this
// lives, files may be written as large as the limit's hard value allows:
// its soft value is raised for that time, and put back after.
class CFileSizeLimit {
public:
    CFileSizeLimit();
    ~CFileSizeLimit();

    CFileSizeLimit(const CFileSizeLimit &) = delete;
    CFileSizeLimit &operator=(const CFileSizeLimit &) = delete;

    // The most bytes a file may hold now.
    unsigned long long most_bytes() const { return before.rlim_max; }

private:
    rlimit before;
    bool raised = false;
};
