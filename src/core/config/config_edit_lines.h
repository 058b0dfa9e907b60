#pragma once

#include "core/config/library_config_lines.h"

#include <string>
#include <vector>

// How an edit of a configuration file keeps what the library would change in
// it beyond the edit.

// The library adds a setting to a section after the lines that follow the
// section's header up to the first empty one, which may run past the next
// header: the setting then lands in that section, is not found there, and is
// added again at every save. So each later header (with the comments right
// above it) gets an empty line before it where it has none, as the library
// itself writes a new section (though not after a setting without a value).
std::string separate_sections(const std::string &text);

// Puts a comment line before each of `own_lines` (counted in `text`, none of
// them empty to the library) that marks it. The library keeps comments as
// they are, and adds a setting only at the very start or after the last line
// of a run of lines that are not empty: never between a mark and its line.
std::string mark_own_lines(const std::string &text, const std::vector<OwnLine> &own_lines);

// Takes the marks out of what the library wrote after an edit (`edited`),
// and puts the own bytes of each marked line back where the library wrote it
// as it wrote it with no edit (`as_read`): a line whose setting the edit
// changed or removed keeps the change.
std::string put_back_own_lines(const std::string &as_read, const std::string &edited,
                               const std::vector<OwnLine> &own_lines);
