#pragma once

#include <string>

class SaveTarget;

// Writes `content` into the target's own file, for a file that a new one
// cannot replace whole. Room for the content is reserved first without
// changing the file's size, so that a full disk fails before a byte changes
// where the file system can reserve; the old content is kept until the new one
// is on the disk, and any failure after the first write puts the old bytes and
// size back.
//
// Returns 0 or the errno of the first failure; a file the user may not read
// is refused (EACCES), since its old content could not be put back.
int rewrite_in_place(const SaveTarget &target, const std::string &content);
