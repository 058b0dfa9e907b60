#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Small datafiles for tests, packed with the library's own dat tool.

// Runs the library's dat tool in `dir` with these arguments; false when it fails.
bool run_dat_tool(const std::vector<std::string> &arguments, const std::string &dir);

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
// A WAV file of these sample bits (8 or 16) and channels, holding `data`.
std::string wav_file(int bits, int channels, const std::string &data);

// Datafiles written byte by byte, for the damage the tool never writes.
// Numbers are big-endian, as in the file.
std::string big_endian(long value, int bytes);
// An uncompressed datafile: "slh.ALL." and the body.
std::string datafile_bytes(const std::string &body);
// A body: the object count and the objects.
std::string datafile_body(std::initializer_list<std::string> objects);
// One object: its NAME property when a name is given, its kind ("BMP ",
// "FILE", ...), the chunk's two sizes and the payload.
std::string datafile_object(const std::string &kind, const std::string &payload, const std::string &name = "");
// The same packed on its own by the library's packer: the packed size, then
// the unpacked size negated.
std::string datafile_packed_object(const std::string &kind, const std::string &payload, const std::string &name = "");
// Bytes as the library's packer packs them (without the "slh!" a packed file
// starts with).
std::string lzss_packed(const std::string &bytes);
// Payloads as the library's readers read them: a picture of that depth
// (-32 with alpha), a sample (negative bits: stereo), a font of ranges that
// each hold glyphs of one size.
std::string bitmap_payload(int depth, int w, int h);
std::string sample_payload(int bits, long frames);
// A run-length sprite: each line's counts, a positive one followed by that
// many pixels, a negative one leaving pixels clear; the line ends are added.
std::string rle_sprite_payload(int depth, int w, int h, const std::vector<std::vector<long>> &lines);
// A tune of one track holding these bytes, the other 31 empty.
std::string midi_payload(const std::string &track);
struct FontRange {
    int depth;  // 1 or 255: one bit a pixel; 0 or 8, 15, 16, 24, 32: colour
    long first, last;
    int glyph_w, glyph_h;
};
std::string font_payload(std::initializer_list<FontRange> ranges);

// A damaged file of tests/fuzz/regressions, kept because it once crashed the game.
std::string damaged_file(const std::string &name);
