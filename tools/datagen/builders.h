#pragma once

#include "type_face.h"

#include <string>

// The type faces all pictures and fonts are made from (fonts-dejavu-core).
struct Faces {
    explicit Faces(const std::string &folder)
        : sans(folder + "/DejaVuSans.ttf"), sans_bold(folder + "/DejaVuSans-Bold.ttf"),
          mono_bold(folder + "/DejaVuSansMono-Bold.ttf"), serif_bold(folder + "/DejaVuSerif-Bold.ttf")
    {
    }
    TypeFace sans, sans_bold, mono_bold, serif_bold;
};

// Where the sources go and where our hand-written content lives.
struct Places {
    std::string output;  // one folder and one listing per datafile
    std::string data;    // the repository's data/ folder
};

void build_intro(const Places &places, Faces &faces);
void build_gui(const Places &places, Faces &faces);
void build_sprites(const Places &places, Faces &faces);
void build_backgrounds(const Places &places);
void build_tileset(const Places &places);

// A text file of data/, checked to be plain printable ASCII with line feeds,
// since the screens that show our texts skip or split at other bytes.
std::string read_text(const std::string &path);
