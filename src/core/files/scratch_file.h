#pragma once

#include <string>

// A fresh file beside the file that a save replaces, which takes the new
// content and is renamed over that file once the content is on the disk. It
// is named .rolvi_save_<pid>_<n>, and removed again unless it was renamed.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // 0, the errno of the failure, or REWRITE_IN_PLACE where the folder does
    // not let the user create a file.
    int create_beside(const std::string &target);

    int fd() const { return descriptor; }

    // Writes the whole content, syncs it to the disk and closes the file.
    int write(const std::string &content);

    // 0, the errno of the failure, or REWRITE_IN_PLACE where the system does
    // not let this file take the target's place: another user's file in a
    // sticky folder, a file mounted over its name, another file system.
    int rename_over(const std::string &target);

    // Removes the scratch files in `folder` of saves whose process no longer
    // runs: a save killed before its rename leaves one behind.
    static void remove_abandoned(const std::string &folder);

private:
    std::string name;
    int descriptor = -1;
};
