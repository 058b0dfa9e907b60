#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Runs `body` in a copy of this process (see run_in_child) in which saving a
// file meets the trouble a player's machine may give it. Nothing of it
// outlives the copy. The result is the body's (0..255), -1 when the copy did
// not exit normally, or TROUBLE_NOT_MADE when the trouble could not be made
// (the tests run as root).
const int TROUBLE_NOT_MADE = 250;

const uid_t NOBODY = 65534;

// As user nobody, where the tests run as root, who may write anywhere.
int run_as_nobody(const std::function<int()> &body);

// With a file system of `bytes` in memory mounted at the (existing, empty)
// folder `mount_point`, seen by the copy alone.
int run_on_small_file_system(const std::string &mount_point, size_t bytes, const std::function<int()> &body);

// With every call of the system function `call` ("fsync", "close", ...)
// failing with `error` without doing anything.
int run_with_failing_call(const char *call, int error, const std::function<int()> &body);

// Fills what is left of the file system that holds `folder`, with a file
// named "filler" in it.
void fill_up(const std::string &folder);
