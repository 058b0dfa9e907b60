#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

// Whole reads and writes through the system's calls, resumed where a signal
// interrupted them. Each returns 0 or the errno of the failure.

// The whole file `path` into `content`, which holds what was read before a
// failure.
int read_whole_file(const char *path, std::string &content);

// All that is left to read from `fd`, from where it stands, into `content`,
// which holds what was read before a failure. Room for a regular file's
// bytes is made once, not grown as they come.
int read_all(int fd, std::string &content);

// All `size` bytes, however many calls it takes.
int write_all(int fd, const void *bytes, size_t size);

// Some file systems report a failed write only when the file is closed:
// closing a duplicate of `fd` shows it while the file stays open (and
// locked). 0 or the errno.
int close_a_duplicate(int fd);

// Whether two statuses are of the same file.
bool same_file(const struct stat &a, const struct stat &b);

// The folder part of `path` with its final slash, or "" for a bare name.
std::string folder_of(const std::string &path);
