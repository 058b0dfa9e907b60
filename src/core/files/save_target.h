#pragma once

#include <sys/stat.h>

#include <string>

// The answer of a step of a save that cannot make a new file that keeps all
// that the old one is (its owner, its permissions, its attributes, its place),
// or that could not remove a scratch file again: the old file is then
// rewritten in place, a new one written under its own name.
const int REWRITE_IN_PLACE = -1;

// The file that the path handed to a save names, opened for writing as any
// program opens it: the kernel follows the links, with the protections it
// gives links in shared folders, and refuses what the user may not write. A
// path that names nothing yet is not created here: the save makes the new
// file whole under the name the path leads to (through a dangling link too).
class SaveTarget {
public:
    SaveTarget() = default;
    ~SaveTarget();
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // 0 or the errno of the open. A pipe that no one reads fails at once
    // (ENXIO) instead of waiting for a reader.
    int open(const char *path);

    // False where the path names nothing yet.
    bool exists() const { return descriptor >= 0; }
    int fd() const { return descriptor; }
    const struct stat &status() const { return old; }
    bool is_regular() const { return S_ISREG(old.st_mode); }

    // The file's own name (its folder, no links), as the system tells it for
    // the open file; empty where it cannot tell (no /proc) or where that name
    // no longer leads to this file. For a path that names nothing yet, the
    // name the new file is to take: where the links the kernel followed lead.
    const std::string &name() const { return own_name; }

    // The content the file holds now, read through an open for reading of
    // its own (EACCES where the user may not read it).
    int read_content(std::string &content) const;

    // Closes the file; 0 or the errno of a write error reported only now.
    int close();

private:
    // After an open that found nothing: the name at the end of the path's
    // links, or EEXIST where something took that name meanwhile.
    int name_new_file(const char *path);

    std::string given_path;
    int descriptor = -1;
    struct stat old = {};
    std::string own_name;
};
