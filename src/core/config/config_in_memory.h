#pragma once

#include <functional>
#include <string>

// The library writes a configuration only to the file it was read from, and
// checks none of its writes. So it reads the text from a file in memory,
// which takes whatever it writes back, and what it wrote is then checked.
// The current configuration is the same before and after. Each returns 0, or
// the errno of the failure (EFBIG when a file size limit cut the writes).

// What the library writes for `text` after `edit` changed it with the
// library's set_config_ routines.
int edit_in_memory(const std::string &text, const std::function<void()> &edit, std::string &written);

// What the library writes for `text` unchanged: a line for each line of it.
int write_in_memory(const std::string &text, std::string &written);
