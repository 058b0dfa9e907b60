#pragma once

#include <string>

// The scratch folders of a test process all lie in one folder of its own,
// made in the temporary folder that TMPDIR names (else /tmp) when the first
// is asked for. Whatever a test leaves in them, however it ends, goes with
// them at the end of the test (support/test_isolation.h).
//
// A death test's child, which runs the test again from its start, makes its
// folders in the same place as the test that started it: they go at the end
// of that test too.

// A fresh empty folder; empty text when none can be made.
std::string make_scratch_folder();

// A fresh empty folder that another user may pass through to (a test that
// saves as user nobody). Where the temporary folder is private (mode 0700, as
// pam_tmpdir makes it), it lies in one folder of the test program's own in
// the first of /tmp, /var/tmp and /dev/shm that anyone may pass through, made
// for such folders and removed with the rest. Empty text when none can be made.
std::string make_scratch_folder_others_reach();

// One scratch folder for the whole of a program that is no test (a
// benchmark's files, made once and used by several benchmarks), removed with
// the common folder when the program ends.
const std::string &program_scratch_folder();

// Removes every scratch folder made so far, also read-only ones and what
// they hold. Only in the process that made the common folder.
void remove_scratch_folders();

// Removes the common folder too, at the end of the test program.
void remove_scratch_root();
