#pragma once

#include <sys/types.h>

#include <string>

// A fresh file beside the file that a save replaces or makes, which takes the
// new content and is renamed over that name once the content is on the disk.
// It is named .rolvi_save_<pid>_<n>, held locked from its making until it is
// renamed or removed, and removed again unless it was renamed.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // Makes the file, with `mode` (as the umask and the folder's default ACL
    // leave it). 0, the errno of the failure, or REWRITE_IN_PLACE where the
    // folder does not let the user make a file there (EACCES, EPERM, EROFS)
    // or where a file made there could not be removed again (a folder that
    // only takes new names: append-only): none is made then.
    int create_beside(const std::string &target, mode_t mode);

    int fd() const { return descriptor; }

    // Writes the whole content and syncs it to the disk; the file stays open.
    int write(const std::string &content);

    // 0, the errno of the failure, or REWRITE_IN_PLACE where the system does
    // not let this file take the target's place: another user's file in a
    // sticky folder, a file mounted over its name, another file system.
    int rename_over(const std::string &target);

    // Removes the scratch files in `folder` that are surely abandoned: those
    // that no process holds locked, of saves whose process does not run here
    // either. A save killed before its rename leaves one behind; one of a save
    // still running in another process namespace (a container) or of another
    // user, whose lock this process may not test, stays.
    static void remove_abandoned(const std::string &folder);

private:
    // Locks the fresh file; ESTALE where another save's sweep took it first.
    int hold();

    std::string name;
    int descriptor = -1;
};
