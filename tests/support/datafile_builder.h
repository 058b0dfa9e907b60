#pragma once

#include <string>
#include <vector>

// Small datafiles for tests, packed with the library's own dat tool.

// Adds the files to uncompressed `dat_path` (created when missing) as objects of `type`
// ("DATA", "BMP", "SAMP"), named as the tool names them: "stone.bmp" becomes
// STONE_BMP. False when the tool fails.
bool add_to_datafile(const std::string &dat_path, const std::vector<std::string> &files,
                     const std::string &type);

// Gives an object of `dat_path` another name of any length.
bool rename_datafile_object(const std::string &dat_path, const std::string &object, const std::string &new_name);

// A w x h bitmap file filled with one colour (needs ensure_allegro()).
void write_test_bitmap(const std::string &path, int w, int h, int r, int g, int b);

// A short silent 8-bit mono WAV file.
void write_test_wav(const std::string &path);
