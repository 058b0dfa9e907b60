#pragma once

#include <cstddef>
#include <string>

// Whole reads and writes through the system's calls, resumed where a signal
// interrupted them. Each returns 0 or the errno of the failure.

// The whole file `path` into `content`, which holds what was read before a
// failure.
int read_whole_file(const char *path, std::string &content);

// All that is left to read from `fd`, from where it stands, into `content`,
// which holds what was read before a failure.
int read_all(int fd, std::string &content);

// All `size` bytes, however many calls it takes.
int write_all(int fd, const void *bytes, size_t size);

// The folder part of `path` with its final slash, or "" for a bare name.
std::string folder_of(const std::string &path);
