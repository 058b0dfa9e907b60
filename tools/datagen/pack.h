#pragma once

#include "image.h"
#include "sound.h"
#include "type_face.h"

#include <string>

// The sources of one datafile: every object is written as a file into
// <root>/<datafile>/ and listed, with its kind and its object name, in
// <root>/<datafile>.list for the packing step (pack.cmake).
class Pack {
public:
    Pack(const std::string &root, const std::string &datafile);
    ~Pack();
    Pack(const Pack &) = delete;
    Pack &operator=(const Pack &) = delete;

    void bitmap(const std::string &name, const Image &image);
    void font(const std::string &name, TypeFace &face, int pixel_size);
    void sample(const std::string &name, const Sound &sound);
    void data(const std::string &name, const std::string &bytes);

private:
    std::string file_for(const std::string &name, const std::string &extension);
    void list(const std::string &type, const std::string &file, const std::string &name);

    std::string folder;
    std::string listing;
    std::string list_path;
};
