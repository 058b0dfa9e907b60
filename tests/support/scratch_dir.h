#pragma once

#include <string>

// A fresh empty folder in the temporary folder that TMPDIR names (else /tmp),
// removed with everything in it when the object goes, also after a failed
// assertion and whatever modes the test gave the folders in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string path;
};
