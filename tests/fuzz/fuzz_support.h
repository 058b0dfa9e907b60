#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What every harness needs before it hands bytes to one of the game's readers.

// Starts the library once per process without a display (the readers need
// none) and sets the colour depth that memory bitmaps are made at. Datafile
// errors are made non-fatal, so a refused file returns to the harness instead
// of ending the process.
void start_library_headless();

// A path named `name` in a folder of this process's own, removed when the
// process ends, so that harnesses running side by side never share a file.
std::string input_path(const char *name);

// Replaces the file at `path` with the bytes; stops the process when it
// cannot, as a harness that reads nothing would pass every input.
void write_input(const std::string &path, const uint8_t *data, size_t size);
