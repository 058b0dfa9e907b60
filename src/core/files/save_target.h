#pragma once

#include <sys/stat.h>

#include <string>

// The answer of a step of a save that cannot make a new file that keeps all
// that the old one is (its owner, its permissions, its attributes, its place):
// the old file is then rewritten in place.
const int REWRITE_IN_PLACE = -1;

// The file that the path handed to a save names, opened for writing as any
// program opens it: the kernel follows the links, with the protections it
// gives links in shared folders, and refuses what the user may not write. A
// path that names nothing yet is created, through a dangling link too.
class SaveTarget {
public:
    SaveTarget() = default;
    ~SaveTarget();
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // 0 or the errno of the open. A pipe that no one reads fails at once
    // (ENXIO) instead of waiting for a reader.
    int open(const char *path);

    int fd() const { return descriptor; }
    const struct stat &status() const { return old; }
    bool is_regular() const { return S_ISREG(old.st_mode); }

    // The file's own name (its folder, no links), as the system tells it for
    // the open file; empty where it cannot tell (no /proc) or where that name
    // no longer leads to this file.
    const std::string &name() const { return own_name; }

    // The content the file holds now, read through an open for reading of
    // its own (EACCES where the user may not read it).
    int read_content(std::string &content) const;

    // Closes the file; 0 or the errno of a write error reported only now.
    int close();

    // Removes the file again where the open created it.
    void remove_if_created();

private:
    std::string given_path;
    int descriptor = -1;
    struct stat old = {};
    std::string own_name;
    bool created = false;
};
