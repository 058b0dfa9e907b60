#pragma once

#include <string>

// Gives the file that `path` names exactly `content`, for every writer of a
// player's file (levels, the tile-set dump, the settings), as a careful
// editor would.
//
// The path is opened as any program opens it: the kernel follows the links
// (with its protection of links in shared folders) and refuses a file the
// user may not write; links stay links. A device or a pipe takes the content
// as written; a pipe that no one reads fails at once.
//
// A plain file is replaced where it can be: the new content goes into a
// scratch file beside it that gets the old file's owner and group, mode, ACL
// and extended attributes, is synced to the disk and renamed over it; the
// folder is synced after. So a full disk, a size limit or a crash leaves the
// old file whole. A path that names nothing yet (or a dangling link) gets its
// new file the same way, made as any program's open would make it: the file
// appears whole or not at all. Scratch files of saves that were killed
// before their rename go with the next save in that folder; a scratch file
// that is still held (a save running in another container) or that this
// process may not test stays.
//
// In a folder that only takes new names (append-only), where a scratch file
// could never be removed again, none is made: a file is rewritten in place, a
// new one written under its own name.
//
// Where a new file cannot keep all that the old one is (a file with a second
// hard link, a folder the user may not write, another user's file, an
// attribute the user may not set, a file mounted over its name), the file is
// rewritten in place (see rewrite_in_place): a failure then puts the old
// content back, byte for byte and at its old size.
//
// Returns 0 on success, else the errno of the first failure (a failed sync,
// close, chmod or chown too).
int replace_file(const char *path, const std::string &content);
