#pragma once

#include <string>

// Gives the file that `path` names exactly `content`, for every writer of a
// player's file (levels, the tile-set dump, the settings).
//
// Where it can, the new content goes into a scratch file beside the file and
// is renamed over it only once written and closed without error, so a full
// disk or a size limit leaves the old file whole. Symbolic links are followed
// (a link whose target does not exist yet too) and stay links; the file keeps
// its mode, and its owner where the user may keep it. A device, a pipe, a file
// with a second hard link, or a file in a folder the user may not write is
// written in place, as an ordinary open would.
//
// Returns 0 on success, else the errno of the first failure.
int replace_file(const char *path, const std::string &content);
