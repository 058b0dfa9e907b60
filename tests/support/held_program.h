#pragma once

#include "support/test_support.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Runs a program to its end in `working_dir` as run_process does, in a process
// group of its own, but holds it (with everything it starts) at one system
// call until `meanwhile` has run, given the group. The exit status is
// TROUBLE_NOT_MADE (support/file_trouble.h) when the program could not be
// held so; `meanwhile` does not run when the program never makes that call.

// Held at its first rename of a file: the moment at which a careful writer has
// its new file whole under a scratch name and has not yet put it in place.
ProcessResult run_process_held_at_first_rename(const std::vector<std::string> &argv, const std::string &working_dir,
                                               const std::function<void(pid_t group)> &meanwhile);

// Held at its first write into a file in `folder`: the file is open (and
// emptied, when it was opened so) and holds nothing new yet.
ProcessResult run_process_held_at_first_write_into(const std::string &folder, const std::vector<std::string> &argv,
                                                   const std::string &working_dir,
                                                   const std::function<void(pid_t group)> &meanwhile);
