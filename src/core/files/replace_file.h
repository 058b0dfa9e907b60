#pragma once

#include <string>

// Gives the file that `path` names exactly `content`, for every writer of a
// player's file (levels, the tile-set dump, the settings), as a careful
// editor would.
//
// A file the user may not write is refused as an ordinary open would refuse
// it, and left untouched. Where it can, the new content goes into a scratch
// file beside the file, synced to the disk, and is renamed over it; the
// folder is synced after. So a full disk, a size limit or a crash leaves the
// old file whole. Symbolic links are followed (a link whose target does not
// exist yet too) and stay links; the file keeps its mode, and its owner where
// the user may keep it. A device or a pipe, a file with a second hard link, a
// file in a folder the user may not write, and one that the folder does not
// let the user rename over (another user's file in a sticky folder such as
// /tmp) are written in place, after room for the whole content was made, so
// that a full disk or a size limit fails before the old content is touched.
//
// Returns 0 on success, else the errno of the first failure (a failed sync or
// close too).
int replace_file(const char *path, const std::string &content);
