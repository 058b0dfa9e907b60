#include "core/datafile/file_size_limit.h"

CFileSizeLimit::CFileSizeLimit(size_t size)
{
    if (getrlimit(RLIMIT_FSIZE, &before) != 0 || before.rlim_cur == RLIM_INFINITY || size <= before.rlim_cur)
        return;
    allowed = before.rlim_max == RLIM_INFINITY || size <= before.rlim_max;
    rlimit room = {before.rlim_max, before.rlim_max};
    raised = allowed && setrlimit(RLIMIT_FSIZE, &room) == 0;
    allowed = raised;
}

CFileSizeLimit::~CFileSizeLimit()
{
    if (raised)
        setrlimit(RLIMIT_FSIZE, &before);
}
