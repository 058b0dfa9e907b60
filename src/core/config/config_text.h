#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Configuration texts (the player's settings, the tile set's text) go to the
// library's configuration routines only through here. The library is given
// each line as library_line_walk makes it safe to read, without a UTF-8
// byte-order mark before the text, and with a "\n" for each line break (it
// reads "\r\n", "\n\r" and "\r" alike), so that it reads the same lines as
// the text has even where a left-out byte stood between two breaks.

// The lines a trace names at most.
const size_t MOST_LINES_NAMED = 10;

struct CleanConfigText {
    std::string text;           // what the library is given
    size_t line_count = 0;      // its lines
    size_t bytes_left_out = 0;  // bytes that are no valid UTF-8
    // The first lines (from 1) that lost bytes, each once: one more than a
    // trace names, where there are more.
    std::vector<int> lines;
};

// Pure: works on any bytes, of any length.
CleanConfigText clean_config_text(const char *data, size_t size);

// Makes the cleaned text the library's current configuration (with no file
// behind it). When bytes were left out, the trace says how many and on which
// lines of `name`. A text the library has no room for (memory, or more than
// its int counts) gives an empty configuration, and the trace says why.
void use_config_text(const char *data, size_t size, const char *name);

// The same for the content of a file. A file that is missing gives an empty
// configuration, and so does one that cannot be read, that is no regular file
// (a FIFO, a device: never waited on) or that there is no memory to read,
// which the trace notes. Its memory peaks at about twice the file's size,
// besides what the library keeps of it.
void use_config_file(const char *file);

// Lets `edit` set settings with the library's set_config_ routines into a
// configuration of its own, which starts empty: the edit reads nothing of the
// file, and a setting it empties (the library's way to remove one) changes
// nothing. Then saves into `file` the settings the edit set, through
// replace_file, so that a failed write leaves the old file whole. Only the
// values that the library would read otherwise than they were set are
// rewritten (see ConfigEditLines); an edit that changes nothing writes
// nothing at all. An edit that the library would not read back as it was set
// (see ConfigEditLines::edit) is refused with EINVAL, the trace naming the
// setting and what the library would read, and nothing is written. No file
// is an empty one; a file that cannot be read (or is no regular file) is a
// failed edit, and nothing is written. Time and memory grow with the file's
// size: its text and the edited text. Want of memory is a failed edit
// (ENOMEM). The current configuration is the same before and after. Returns
// 0, or the errno of the failure.
int edit_config_file(const char *file, const std::function<void()> &edit);
