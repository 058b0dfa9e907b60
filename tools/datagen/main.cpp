/*
 * Entry point of the data generator. It checks for exactly three folder arguments, starts the
 * library without a display, then runs the five builders in turn, and each builder writes the
 * sources of one datafile. Bad usage returns 2. A library that fails to start, or any
 * std::exception thrown by a builder, prints a message and returns 1.
 */
#include "builders.h"

#include <allegro.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Reads the whole file as raw bytes and accepts only codes 32..126 and the line feed, so a
// carriage return, a tab or any byte above 126 also makes it throw.
std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    for (unsigned char c : text)
        if (c != '\n' && (c < 32 || c > 126))
            throw std::runtime_error(path + " holds a byte other than printable ASCII and line feeds");
    return text;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <data folder> <font folder>\n", argv[0]);
        return 2;
    }
    // No display needed: everything is drawn on memory bitmaps.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "rolvi_datagen: the library did not start\n");
        return 1;
    }
    try {
        // The output folder comes first and the data folder second; the font folder goes to Faces,
        // which loads the type faces the builders draw with.
        Places places{argv[1], argv[2]};
        Faces faces(argv[3]);
        build_intro(places, faces);
        build_gui(places, faces);
        build_sprites(places, faces);
        build_backgrounds(places);
        build_tileset(places);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rolvi_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
