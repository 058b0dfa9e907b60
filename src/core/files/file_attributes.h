#pragma once

#include <sys/stat.h>

// Gives `to`, a fresh file of this process, all that a rename would otherwise
// take from the old file `from` (of status `old`): its owner and group, its
// mode, its ACL and its extended attributes.
//
// Returns 0, REWRITE_IN_PLACE where one of them cannot be given whole (another
// user's file, a group the user is not in, an attribute the user may not
// set), or the errno of a chown or chmod that failed otherwise.
int copy_file_attributes(int from, const struct stat &old, int to);
