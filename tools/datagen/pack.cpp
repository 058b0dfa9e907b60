/*
 * Collects the sources of one datafile. Each object is written at once as a file in a folder named
 * after the datafile, and a line describing it is appended to an in-memory listing. The listing
 * reaches the .list file only when the Pack is destroyed. File names come from the object names.
 */
#include "pack.h"

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

Pack::Pack(const std::string &root, const std::string &datafile)
    : folder(root + "/" + datafile), list_path(root + "/" + datafile + ".list")
{
    // The results are not checked, so folders that already exist are fine; a folder that cannot be
    // made shows up later, when a write into it fails.
    mkdir(root.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
}

Pack::~Pack()
{
    std::ofstream out(list_path, std::ios::binary);
    out << listing;
}

std::string Pack::file_for(const std::string &name, const std::string &extension)
{
    std::string base;
    // Letters are lowered and every other non-alphanumeric character becomes an underscore, e.g.
    // "LOGO_SARNIVEL_BMP" gives "logo_sarnivel_bmp.bmp". Names that differ only in case or
    // punctuation map to the same file, so the later object overwrites the earlier one.
    for (char c : name)
        base += std::isalnum((unsigned char)c) ? (char)std::tolower((unsigned char)c) : '_';
    return base + "." + extension;
}

void Pack::list(const std::string &type, const std::string &file, const std::string &name)
{
    // The name `dat` gives an added file: upper case, the dot as an underscore.
    std::string grabbed;
    for (char c : file)
        grabbed += c == '.' ? '_' : (char)std::toupper((unsigned char)c);
    // One line per object, e.g. "BMP;ball.bmp;BALL_BMP;BALL".
    listing += type + ";" + file + ";" + grabbed + ";" + name + "\n";
}

void Pack::bitmap(const std::string &name, const Image &image)
{
    std::string file = file_for(name, "bmp");
    image.save(folder + "/" + file);
    list("BMP", file, name);
}

void Pack::font(const std::string &name, TypeFace &face, int pixel_size)
{
    std::string file = file_for(name, "bmp");
    face.write_font_grid(folder + "/" + file, pixel_size);
    list("FONT", file, name);
}

void Pack::sample(const std::string &name, const Sound &sound)
{
    std::string file = file_for(name, "wav");
    sound.save(folder + "/" + file);
    list("SAMP", file, name);
}

void Pack::data(const std::string &name, const std::string &bytes)
{
    std::string file = file_for(name, "txt");
    std::ofstream out(folder + "/" + file, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + file);
    out << bytes;
    list("DATA", file, name);
}
