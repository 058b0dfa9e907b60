/*
 * Lifts the soft file-size limit to the hard one while this object lives, and restores it on
 * destruction.
 */
#include "core/datafile/file_size_limit.h"

CFileSizeLimit::CFileSizeLimit()
{
    if (getrlimit(RLIMIT_FSIZE, &before) != 0) {
        // Unreadable limits count as unlimited, and nothing is raised.
        before.rlim_cur = before.rlim_max = RLIM_INFINITY;
        return;
    }
    rlimit room = {before.rlim_max, before.rlim_max};
    raised = before.rlim_cur != before.rlim_max && setrlimit(RLIMIT_FSIZE, &room) == 0;
}

CFileSizeLimit::~CFileSizeLimit()
{
    if (raised)
        setrlimit(RLIMIT_FSIZE, &before);
}
