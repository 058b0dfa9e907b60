#pragma once

#include <string>

// The whole of the regular file `path` into `content`, without waiting on
// anything else that a path may name: a FIFO (which would wait for a writer),
// a device (which may never end) or a socket is refused with EINVAL, a folder
// with EISDIR. Returns 0 or the errno of the failure; a read that fails is a
// failure, never the file's end.
int read_regular_file(const char *path, std::string &content);
