#pragma once

#include "support/test_support.h"

#include <functional>
#include <string>
#include <vector>

// Runs a program to its end in `working_dir` as run_process does, but holds it
// (with everything it starts) at its first rename of a file until `meanwhile`
// has run: the moment at which a careful writer has its new file whole under a
// scratch name and has not yet put it in place. `meanwhile` does not run when
// the program renames nothing. The exit status is TROUBLE_NOT_MADE
// (support/file_trouble.h) when the program could not be held so.
ProcessResult run_process_held_at_first_rename(const std::vector<std::string> &argv, const std::string &working_dir,
                                               const std::function<void()> &meanwhile);
