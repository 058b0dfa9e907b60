#include "core/datafile/datafile_check.h"

#include "core/datafile/datafile.h"
#include "core/datafile/datafile_copy.h"
#include "core/datafile/datafile_walk.h"
#include "core/datafile/lzss_unpacker.h"
#include "core/datafile/memory_file.h"
#include "core/datafile/object_contents_check.h"
#include "core/datafile/stack_room.h"
#include "core/datafile/unpacked_datafile.h"
#include "support/datafile_builder.h"
#include "support/file_trouble.h"
#include "support/fresh_file_systems.h"
#include "support/open_counter.h"
#include "support/test_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Draws every font of a loaded datafile, nested ones too, as the game draws
// text: masked and on a background, in the middle and at the edges.
void draw_fonts(DATAFILE *data, BITMAP *on)
{
    for (DATAFILE *entry = data; entry->type != DAT_END; entry++) {
        if (entry->type == DAT_FILE)
            draw_fonts(static_cast<DATAFILE *>(entry->dat), on);
        if (entry->type != DAT_FONT)
            continue;
        FONT *font = static_cast<FONT *>(entry->dat);
        for (int x : {-3, 20, on->w - 4})
            for (int background : {-1, 0})
                textout_ex(on, font, "Az0 ~\xc4\x80", x, on->h / 2, makecol(255, 255, 0), background);
    }
}

// What the library loaded from one file and what it loaded through the check
// from another: the same objects, kind by kind, with the same sizes and, for
// objects kept as bytes, the same bytes.
void expect_same_objects(DATAFILE *expected, DATAFILE *loaded, const std::string &where)
{
    int n = 0;
    for (; expected[n].type != DAT_END; n++) {
        ASSERT_NE(loaded[n].type, DAT_END) << where << ": object " << n << " is missing";
        const DATAFILE &a = expected[n], &b = loaded[n];
        ASSERT_EQ(a.type, b.type) << where << ": object " << n;
        EXPECT_STREQ(get_datafile_property(&a, DAT_NAME), get_datafile_property(&b, DAT_NAME)) << where;
        // A datafile's size is the size stored, its packed objects' sizes included.
        if (a.type != DAT_FILE) {
            EXPECT_EQ(a.size, b.size) << where << ": object " << n;
        }
        if (a.type == DAT_FILE) {
            expect_same_objects(static_cast<DATAFILE *>(a.dat), static_cast<DATAFILE *>(b.dat), where + " nested");
        } else if (a.type == DAT_BITMAP) {
            BITMAP *p = static_cast<BITMAP *>(a.dat), *q = static_cast<BITMAP *>(b.dat);
            EXPECT_TRUE(p->w == q->w && p->h == q->h) << where << ": object " << n;
        } else if (a.type == DAT_SAMPLE) {
            EXPECT_EQ(static_cast<SAMPLE *>(a.dat)->len, static_cast<SAMPLE *>(b.dat)->len) << where;
        } else if (kind_is_held_as_bytes(a.type) && a.size == b.size) {
            EXPECT_EQ(std::memcmp(a.dat, b.dat, a.size), 0) << where << ": object " << n;
        }
    }
    EXPECT_EQ(loaded[n].type, DAT_END) << where << ": more objects than the library loaded";
}

class DatafileCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        dir = make_temp_dir();
        canvas = create_bitmap(64, 24);
    }

    void TearDown() override { destroy_bitmap(canvas); }

    std::string write(const std::string &name, const std::string &bytes)
    {
        write_file(dir + "/" + name, bytes);
        return dir + "/" + name;
    }

    // True when the file passes the check. Then what it loaded is compared
    // with what the library loads from the file itself, and its fonts drawn.
    bool passes(const std::string &path, std::string &fault)
    {
        CDatafileCheck check;
        DATAFILE *checked = check.load(path.c_str());
        fault = check.fault();
        if (!checked)
            return false;
        DATAFILE *plain = load_datafile(path.c_str());
        if (plain)
            expect_same_objects(plain, checked, path);
        else
            ADD_FAILURE() << path << " passed, but the library does not load it";
        unload_datafile(plain);
        draw_fonts(checked, canvas);
        unload_datafile(checked);
        return true;
    }

    std::string dir;
    BITMAP *canvas = nullptr;
};

struct Case {
    const char *what;
    std::string bytes;
};

// A text wrapped in that many nested datafiles.
std::string nested_body(int depth)
{
    std::string body = datafile_body({datafile_object("DATA", "x")});
    for (int level = 0; level < depth; level++)
        body = datafile_body({datafile_object("FILE", body)});
    return body;
}

// An object packed on its own: `packed` stands for its packed bytes, `size`
// for its unpacked size.
std::string packed_object(const std::string &kind, const std::string &bytes, long size)
{
    return kind + big_endian((long)bytes.size(), 4) + big_endian(-size, 4) + bytes;
}

std::string packed(const std::string &kind, const std::string &bytes, long size)
{
    return datafile_body({packed_object(kind, bytes, size)});
}

// A proportional font of the older format: glyphs of 4 x 3 pixels.
std::string proportional_font(int glyphs)
{
    std::string bytes = big_endian(-1, 2);
    for (int i = 0; i < glyphs; i++)
        bytes += bitmap_payload(8, 4, 3).substr(2);
    return bytes;
}

// One object of each kind the library reads, in each form it reads.
std::vector<Case> sound_files()
{
    const std::string text = datafile_object("DATA", "[TILE_1]\nspr = STONE\n", "TEXT");
    const std::string tune = midi_payload(std::string("\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00", 12));
    const std::vector<std::vector<long>> lines = {{2, -2}, {-1, 3}, {}};
    return {
        {"pictures of every depth",
         datafile_bytes(datafile_body({datafile_object("BMP ", bitmap_payload(8, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(15, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(16, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(24, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(32, 3, 2)),
                                       datafile_object("BMP ", bitmap_payload(-32, 3, 2))}))},
        {"pictures, sprites and glyphs wider or taller than 4096 pixels",
         datafile_bytes(datafile_body({datafile_object("BMP ", bitmap_payload(8, 4097, 2)),
                                       datafile_object("BMP ", bitmap_payload(-32, 2, 4097)),
                                       datafile_object("RLE ", rle_sprite_payload(16, 6000, 3, {{5000, -1000}, {}, {-6000}})),
                                       datafile_object("FONT", font_payload({{1, 32, 33, 4097, 1}})),
                                       datafile_object("FONT", font_payload({{24, 32, 33, 2, 5000}}))}))},
        {"run-length sprites of every depth",
         datafile_bytes(datafile_body({datafile_object("RLE ", rle_sprite_payload(8, 4, 3, lines)),
                                       datafile_object("RLE ", rle_sprite_payload(15, 4, 3, lines)),
                                       datafile_object("RLE ", rle_sprite_payload(16, 4, 3, lines)),
                                       datafile_object("RLE ", rle_sprite_payload(24, 4, 3, lines)),
                                       datafile_object("RLE ", rle_sprite_payload(32, 4, 3, lines)),
                                       datafile_object("RLE ", rle_sprite_payload(-32, 4, 3, lines))}))},
        {"compiled sprites and a tune",
         datafile_bytes(datafile_body({datafile_object("CMP ", bitmap_payload(16, 3, 2)),
                                       datafile_object("XCMP", bitmap_payload(8, 3, 2)),
                                       datafile_object("MIDI", tune)}))},
        {"samples of 8 and 16 bits, mono and stereo",
         datafile_bytes(datafile_body({datafile_object("SAMP", sample_payload(8, 5)),
                                       datafile_object("SAMP", sample_payload(-8, 5)),
                                       datafile_object("SAMP", sample_payload(16, 5)),
                                       datafile_object("SAMP", sample_payload(-16, 5))}))},
        {"samples of no sound and of more than 2^24 sample frames",
         datafile_bytes(datafile_body({datafile_object("SAMP", sample_payload(16, 0)),
                                       datafile_object("SAMP", sample_payload(8, (1L << 24) + 1))}))},
        {"one-bit fonts of one and of two ranges",
         datafile_bytes(datafile_body({datafile_object("FONT", font_payload({{1, 32, 126, 5, 9}})),
                                       datafile_object("FONT", font_payload({{1, 32, 64, 9, 4}, {255, 65, 90, 3, 4}}))}))},
        {"colour fonts of every depth",
         datafile_bytes(datafile_body({datafile_object("FONT", font_payload({{0, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{8, 32, 40, 4, 5}, {8, 0x263A, 0x263A, 7, 7}})),
                                       datafile_object("FONT", font_payload({{15, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{16, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{24, 32, 40, 4, 5}})),
                                       datafile_object("FONT", font_payload({{32, 32, 40, 4, 5}}))}))},
        {"font ranges out of order, overlapping, empty; glyphs drawn as nothing",
         datafile_bytes(datafile_body(
             {datafile_object("FONT", font_payload({{1, 65, 70, 5, 9}, {1, 32, 40, 5, 9}, {1, 36, 50, 3, 4},
                                                    {1, 100, 99, 5, 9}, {1, 120, 121, 6, 0}})),
              // An empty range's depth is never used: the library's tool writes whatever its memory held.
              datafile_object("FONT", font_payload({{0x50, 32, 31, 1, 1}})),
              datafile_object("FONT", font_payload({{8, 65, 67, 0, 5}, {8, 32, 31, 1, 1}}))}))},
        {"fonts of the two older formats",
         datafile_bytes(datafile_body({datafile_object("FONT", big_endian(8, 2) + std::string(224 * 8, '\x11')),
                                       datafile_object("FONT", proportional_font(2))}))},
        {"a proportional font of all its glyphs and bytes its loader never reads",
         datafile_bytes(datafile_body({datafile_object("FONT", proportional_font(224) + "\xff\xff\xff")}))},
        {"texts, bytes of a kind of our own, nothing at all",
         datafile_bytes(datafile_body({text, datafile_object("ABCD", "\x01\x02"), datafile_object("DATA", "")}))},
        {"a nested datafile and an empty one",
         datafile_bytes(datafile_body({datafile_object("FILE", datafile_body({text}), "INNER"),
                                       datafile_object("FILE", datafile_body({}))}))},
        {"datafiles nested 100 deep", datafile_bytes(nested_body(100))},
        {"properties of every sort, a long name",
         datafile_bytes(datafile_body({"propORIG" + big_endian(3, 4) + "a.b" + "propXYZW" + big_endian(0, 4) + text,
                                       datafile_object("DATA", "x", std::string(600, 'N'))}))},
        {"objects packed on their own, in datafiles nested plain and packed",
         datafile_bytes(datafile_body(
             {datafile_packed_object("BMP ", bitmap_payload(24, 30, 20), "PICTURE"),
              datafile_object("FILE", datafile_body({datafile_packed_object("DATA", std::string(500, 'a'), "AS")})),
              datafile_packed_object("FILE", datafile_body({datafile_packed_object("DATA", "inner text, inner text"),
                                                            text, datafile_packed_object("SAMP", sample_payload(-16, 90))})),
              datafile_packed_object("DATA", "")}))},
        // The library stops unpacking when it has the object's bytes.
        {"packed objects whose packed bytes run on, last in their datafiles, or in the midst of a back-reference",
         datafile_bytes(datafile_body(
             {packed_object("DATA", lzss_packed("abcabcabcabc"), 8), datafile_object("DATA", "x"),
              datafile_object("FILE", datafile_body({datafile_object("DATA", "y"),
                                                     packed_object("DATA", lzss_packed("0123456789") + "\xff", 10)})),
              packed_object("DATA", lzss_packed("0123456789"), 9)}))},
        {"a datafile packed whole",
         "slh!" + lzss_packed("ALL." + datafile_body({text, datafile_object("BMP ", bitmap_payload(16, 40, 30))}))},
        {"no objects", datafile_bytes(datafile_body({}))},
    };
}

TEST_F(DatafileCheckTest, WellFormedObjectsOfEveryKindPassAndLoadAsTheLibraryLoadsThem)
{
    for (const Case &c : sound_files()) {
        std::string path = write("sound.dat", c.bytes), fault;
        EXPECT_TRUE(passes(path, fault)) << c.what << ": " << fault;
    }
}

// Source files the library's dat tool grabs objects from.
class DatToolTable : public DatafileCheckTest {
protected:
    void SetUp() override
    {
        DatafileCheckTest::SetUp();
        write_pictures();
        write_fonts();
        write_sounds();
        write_file(dir + "/text.txt", "[TILE_1]\nspr = STONE\n");
        // With -r, each folder becomes a nested datafile; a picture in one is
        // taken for a font, of no glyphs.
        ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/folder/inner").c_str(), 0755), 0);
        write_file(dir + "/folder/inner/sound.wav", read_file(dir + "/16s.wav"));
        write_file(dir + "/folder/picture.bmp", read_file(dir + "/picture.bmp"));
        write_file(dir + "/folder/tune.mid", read_file(dir + "/tune.mid"));
        std::string tree = dir + "/tree";
        for (int depth = 0; depth < 24; depth++, tree += "/d")
            ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        write_file(tree + "/text.txt", "deep down");
    }

    // A picture with clear (magenta) pixels, the same with an alpha channel,
    // and grids of glyphs: one colour on clear (one bit), several colours
    // (8 bits), and in true colour.
    void write_pictures()
    {
        BITMAP *picture = create_bitmap_ex(32, 7, 5);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++)
                putpixel(picture, x, y, (x + y) % 3 ? makecol32(40 * x, 50 * y, 90) : makecol32(255, 0, 255));
        save_bitmap((dir + "/picture.bmp").c_str(), picture, NULL);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++)
                putpixel(picture, x, y, makeacol32(40 * x, 50 * y, 90, 30 * x + 20));
        save_bitmap((dir + "/alpha.tga").c_str(), picture, NULL);
        destroy_bitmap(picture);
        write_striped(dir + "/wide.bmp", 4097, 2);
        write_striped(dir + "/long_sprite.bmp", 6000, 3);

        PALETTE palette;
        for (int i = 0; i < PAL_SIZE; i++)
            palette[i] = RGB{(unsigned char)(i / 4), (unsigned char)(63 - i / 4), (unsigned char)(i % 64), 0};
        write_grid(dir + "/mono.pcx", 8, palette, [](int, int, int) { return 1; });
        write_grid(dir + "/colour.pcx", 8, palette, [](int glyph, int x, int y) { return 1 + (glyph + x + y) % 5; });
        write_grid(dir + "/truecolour.tga", 24, palette,
                   [](int glyph, int x, int y) { return makecol24(30 * glyph, 20 * x, 25 * y + 10); });
    }

    // Stripes of colour and of clear (magenta) pixels.
    static void write_striped(const std::string &path, int w, int h)
    {
        BITMAP *picture = create_bitmap_ex(32, w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                putpixel(picture, x, y, (x / 7 + y) % 3 ? makecol32(x % 256, 90, 40 * y) : makecol32(255, 0, 255));
        save_bitmap(path.c_str(), picture, NULL);
        destroy_bitmap(picture);
    }

    // Three glyphs of 3 to 5 x 6 pixels in boxes of the border colour, as
    // the library grabs a font from a picture.
    template <typename Colour>
    void write_grid(const std::string &path, int depth, PALETTE palette, Colour colour)
    {
        BITMAP *grid = create_bitmap_ex(depth, 20, 8);
        int border = depth == 8 ? 255 : makecol_depth(depth, 255, 255, 0);
        clear_to_color(grid, border);
        for (int glyph = 0, x0 = 1; glyph < 3; x0 += 4 + glyph + 1, glyph++)
            for (int y = 0; y < 6; y++)
                for (int x = 0; x < 3 + glyph; x++)
                    putpixel(grid, x0 + x, 1 + y, (x + y + glyph) % 2 ? colour(glyph, x, y) : 0);
        save_bitmap(path.c_str(), grid, palette);
        destroy_bitmap(grid);
    }

    // Fonts of the GRX format: proportional, with a glyph of no width, with
    // no glyphs; one of the BIOS format; and a script joining ranges of them.
    void write_fonts()
    {
        write_file(dir + "/proportional.fnt", grx_font(65, 67, {5, 2, 7}));
        write_file(dir + "/no_width.fnt", grx_font(65, 67, {5, 0, 7}));
        write_file(dir + "/no_glyphs.fnt", grx_font(65, 64, {}));
        std::string bios(2048, '\0');
        for (size_t i = 0; i < bios.size(); i++)
            bios[i] = char(i * 7);
        write_file(dir + "/bios.fnt", bios);
        write_file(dir + "/script.txt", "proportional.fnt 0x100 0x102\nbios.fnt 0x20 0x30\n");
    }

    static std::string little_endian(long value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; i++)
            out.push_back(char((value >> (8 * i)) & 0xFF));
        return out;
    }

    // Glyphs 8 pixels high, of the given widths, from `first` to `last`.
    static std::string grx_font(int first, int last, const std::vector<int> &widths)
    {
        std::string bytes = little_endian(0x19590214, 4) + little_endian(0, 4) + little_endian(8, 2) +
                            little_endian(8, 2) + little_endian(first, 2) + little_endian(last, 2) +
                            little_endian(0, 2) + std::string(38, '\0');
        for (int w : widths)
            bytes += little_endian(w, 2);
        for (int w : widths)
            bytes += std::string((size_t)(w + 7) / 8 * 8, '\x81');
        return bytes;
    }

    void write_sounds()
    {
        for (int bits : {8, 16})
            for (int channels : {1, 2})
                write_file(dir + "/" + std::to_string(bits) + (channels == 2 ? "s" : "m") + ".wav",
                           wav(bits, channels, 40));
        write_file(dir + "/empty.wav", wav(8, 1, 0));
        write_file(dir + "/long.wav", wav(8, 1, (1 << 24) + 1));
        // One track: a note on and off, then its end.
        std::string track("\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00", 12);
        write_file(dir + "/tune.mid", "MThd" + big_endian(6, 4) + big_endian(0, 2) + big_endian(1, 2) +
                                          big_endian(96, 2) + "MTrk" + big_endian((long)track.size(), 4) + track);
    }

    static std::string wav(int bits, int channels, int frames)
    {
        int frame_bytes = bits / 8 * channels;
        std::string data;
        for (int i = 0; i < frames * frame_bytes; i++)
            data.push_back(char(i * 37));
        return wav_file(bits, channels, data);
    }
};

struct ToolCase {
    const char *what;
    // One run of the tool after "-cN -s1 file.dat" for each list.
    std::vector<std::vector<std::string>> runs;
    // The library loads it, but drawing a one-bit glyph of no width writes
    // on past its line without end: refused all the same.
    bool refused = false;
};

std::vector<ToolCase> tool_cases()
{
    std::vector<ToolCase> cases;
    for (const char *depth : {"8", "15", "16", "24", "32"}) {
        cases.push_back({"a picture", {{"-bpp", depth, "-a", "picture.bmp", "-t", "BMP"}}});
        cases.push_back({"a run-length sprite", {{"-bpp", depth, "-a", "picture.bmp", "-t", "RLE"}}});
    }
    for (const char *depth : {"8", "15", "16", "24", "32"}) {
        cases.push_back({"a picture of 4097 x 2", {{"-bpp", depth, "-a", "wide.bmp", "-t", "BMP"}}});
        cases.push_back({"a run-length sprite of 6000 x 3", {{"-bpp", depth, "-a", "long_sprite.bmp", "-t", "RLE"}}});
    }
    cases.push_back({"a picture with alpha", {{"-bpp", "32", "-a", "alpha.tga", "-t", "BMP"}}});
    cases.push_back({"a run-length sprite with alpha", {{"-bpp", "32", "-a", "alpha.tga", "-t", "RLE"}}});
    cases.push_back({"a compiled sprite", {{"-bpp", "16", "-a", "picture.bmp", "-t", "CMP"}}});
    cases.push_back({"a mode-X compiled sprite", {{"-bpp", "8", "-a", "picture.bmp", "-t", "XCMP"}}});
    cases.push_back({"a one-bit font from a picture", {{"-a", "mono.pcx", "-t", "FONT"}}});
    cases.push_back({"a colour font from a picture", {{"-a", "colour.pcx", "-t", "FONT"}}});
    cases.push_back({"a true-colour font from a picture", {{"-a", "truecolour.tga", "-t", "FONT"}}});
    cases.push_back({"a proportional font", {{"-a", "proportional.fnt", "-t", "FONT"}}});
    cases.push_back({"a font of no glyphs", {{"-a", "no_glyphs.fnt", "-t", "FONT"}}});
    cases.push_back({"a fixed-width font", {{"-a", "bios.fnt", "-t", "FONT"}}});
    cases.push_back({"a font joined from ranges of others", {{"-a", "script.txt", "-t", "FONT"}}});
    cases.push_back({"a font with a one-bit glyph of no width", {{"-a", "no_width.fnt", "-t", "FONT"}}, true});
    cases.push_back({"samples of 8 and 16 bits, mono and stereo",
                     {{"-a", "8m.wav", "8s.wav", "16m.wav", "16s.wav", "-t", "SAMP"}}});
    cases.push_back({"a sample of no sound", {{"-a", "empty.wav", "-t", "SAMP"}}});
    cases.push_back({"a sample of more than 2^24 sample frames", {{"-a", "long.wav", "-t", "SAMP"}}});
    cases.push_back({"a tune", {{"-a", "tune.mid", "-t", "MIDI"}}});
    cases.push_back({"a palette", {{"-a", "colour.pcx", "-t", "PAL"}}});
    cases.push_back({"plain data", {{"-a", "text.txt", "-t", "DATA"}}});
    cases.push_back({"nested datafiles of every kind the tool guesses", {{"-r", "-a", "folder"}}});
    cases.push_back({"datafiles nested 24 deep from a folder tree", {{"-r", "-a", "tree"}}});
    cases.push_back({"properties of our own, a long name",
                     {{"-a", "text.txt", "-t", "DATA"},
                      {"TEXT_TXT", "XYZW=a value", "NAME=" + std::string(60, 'N')}}});
    return cases;
}

TEST_F(DatToolTable, WhatTheLibrarysToolWritesPassesInEveryCompressionModeIfTheLibraryLoadsIt)
{
    int file = 0;
    for (const ToolCase &c : tool_cases()) {
        for (const char *mode : {"-c0", "-c1", "-c2"}) {
            std::string name = "case" + std::to_string(file++) + ".dat", where = std::string(c.what) + " " + mode;
            for (const std::vector<std::string> &run : c.runs) {
                std::vector<std::string> arguments = {mode, "-s1", name};
                arguments.insert(arguments.end(), run.begin(), run.end());
                ASSERT_TRUE(run_dat_tool(arguments, dir)) << where;
            }
            std::string path = dir + "/" + name, fault;
            DATAFILE *plain = load_datafile(path.c_str());
            ASSERT_NE(plain, nullptr) << where << ": the library does not load what its tool wrote";
            unload_datafile(plain);
            EXPECT_EQ(passes(path, fault), !c.refused) << where << ": " << fault;
            if (c.refused) {
                EXPECT_NE(fault.find("a glyph of 0 x 8 pixels"), std::string::npos) << where << ": " << fault;
            }
        }
    }
}

TEST_F(DatafileCheckTest, EveryShippedDatafileAndCampaignPasses)
{
    std::vector<std::string> files;
    for (const std::string &folder : {game_dir(), game_dir() + "/levels"}) {
        DIR *listing = opendir(folder.c_str());
        ASSERT_NE(listing, nullptr) << folder;
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
            if (extension == ".dat" || extension == ".fmp")
                files.push_back(folder + "/" + name);
        }
        closedir(listing);
    }
    EXPECT_GE(files.size(), 6u);
    for (const std::string &file : files) {
        std::string fault;
        EXPECT_TRUE(passes(file, fault)) << file << ": " << fault;
    }
}

struct Damage {
    const char *what;
    std::string body;   // after "slh.ALL."
    const char *fault;  // a part of the reason given
};

std::string one(const std::string &kind, const std::string &payload)
{
    return datafile_body({datafile_object(kind, payload)});
}


// A picture's depth and size, without its pixels.
std::string picture_head(int depth, int w, int h)
{
    return big_endian(depth, 2) + big_endian(w, 2) + big_endian(h, 2);
}

// The size a run-length sprite claims, set to another.
std::string with_size(std::string sprite, long size)
{
    return sprite.replace(6, 4, big_endian(size, 4));
}

std::vector<Damage> damage()
{
    const std::string picture = bitmap_payload(24, 2, 2);
    const std::string glyphs = font_payload({{1, 32, 34, 5, 9}});
    const std::string sprite = rle_sprite_payload(16, 4, 2, {{2, -2}, {4}});
    const std::string ten = "0123456789";
    return {
        // The structure.
        {"a negative object count", big_endian(-1, 4), "claims -1 objects"},
        {"more objects than bytes", big_endian(3, 4) + datafile_object("DATA", "x"), "claims 3 objects"},
        {"bytes after the last object", datafile_body({}) + std::string(9, '\0'), "9 bytes follow"},
        {"a property cut off", big_endian(1, 4) + "propNAME" + big_endian(4, 4) + "AB", "a property claims 4"},
        {"a property of negative size", big_endian(1, 4) + "propNAME" + big_endian(-5, 4) + "ABCDEFGHIJKLM",
         "a property claims -5"},
        {"an object cut off in its sizes", big_endian(1, 4) + "propXYZW" + big_endian(0, 4) + "DATA" + big_endian(1, 4),
         "is cut off"},
        // Either way, a lookup would skip it by the one and load it by the other.
        {"an object stored larger than its size", big_endian(1, 4) + "DATA" + big_endian(2, 4) + big_endian(1, 4) + "xy",
         "two different sizes"},
        {"an object stored smaller than its size",
         big_endian(1, 4) + "DATA" + big_endian(1, 4) + big_endian(2, 4) + "xy", "two different sizes"},
        {"an object larger than the file", big_endian(1, 4) + "DATA" + big_endian(9, 4) + big_endian(9, 4) + "x",
         "claims 9 bytes"},
        {"an object without a kind", one("\xff\xff\xff\xff", "x"), "has no kind"},
        {"a nested datafile with bytes to spare", one("FILE", datafile_body({}) + "x"), "1 bytes follow"},
        // Objects packed on their own.
        {"a packed object of too few packed bytes", packed("DATA", lzss_packed(ten), 20), "fewer than its 20 bytes"},
        {"a packed object of a token cut off", packed("DATA", "x", 1), "fewer than its 1 bytes"},
        {"a packed object with packed bytes to spare before another",
         datafile_body({packed_object("DATA", lzss_packed(ten), 9), datafile_object("DATA", "x")}),
         "object 0 (DATA) has 1 packed bytes after its 9, read as the next object"},
        {"a packed object with a token to spare before another",
         datafile_body({packed_object("DATA", lzss_packed(ten) + "\xff", 10), datafile_object("DATA", "x")}),
         "has 1 packed bytes after its 10"},
        {"a packed object of bytes left to chance",
         packed("DATA", std::string("\x00\xfa\xf0", 3), 3), "unpacks to bytes left to chance"},
        {"a packed object claiming more than its bytes can hold", packed("DATA", lzss_packed(ten), 1000),
         "claims to unpack to 1000 bytes"},
        {"a packed object claiming more bytes than the file",
         big_endian(1, 4) + "DATA" + big_endian(50, 4) + big_endian(-5, 4) + "abc", "claims 50 packed bytes"},
        {"a packed object holding a damaged picture", packed("BMP ", lzss_packed(picture.substr(0, 9)), 9), "cut off"},
        {"a packed datafile holding damage",
         datafile_body({datafile_packed_object("FILE", datafile_body({datafile_object("DATA", "x")}) + "y")}),
         "1 bytes follow"},
        // Pictures.
        {"a picture of an unknown depth", one("BMP ", big_endian(7, 2) + picture.substr(2)), "colour depth of 7"},
        {"a picture of no width", one("BMP ", bitmap_payload(24, 0, 2)), "0 x 2 pixels"},
        {"a picture of no height", one("BMP ", bitmap_payload(24, 2, 0)), "2 x 0 pixels"},
        // The library reckons a picture's bytes in an int, at up to four a pixel.
        {"a picture one line larger than the library can make", one("BMP ", picture_head(8, 32767, 16385)),
         "32767 x 16385 picture, larger than the library can make"},
        {"a picture as large as the library can make, cut off", one("BMP ", picture_head(8, 32767, 16384)),
         "32767 x 16384 picture that is cut off"},
        {"a huge picture", one("BMP ", picture_head(8, 65535, 65535)), "65535 x 65535 picture, larger"},
        {"a picture cut off", one("BMP ", picture.substr(0, picture.size() - 1)), "cut off"},
        {"a compiled sprite cut off", one("CMP ", picture.substr(0, picture.size() - 1)), "cut off"},
        // Run-length sprites.
        {"a sprite of an unknown depth", one("RLE ", big_endian(12, 2) + sprite.substr(2)), "colour depth of 12"},
        {"a sprite of no width", one("RLE ", rle_sprite_payload(16, 0, 1, {{}})), "0 x 1 pixels"},
        // Converted, it is packed again in an int count of bytes: at worst
        // 98304 counts and pixels a line of 65535, four bytes each.
        {"a sprite one line larger than the library can convert",
         one("RLE ", rle_sprite_payload(16, 65535, 5462, std::vector<std::vector<long>>(5462))),
         "65535 x 5462 sprite, larger than the library can convert"},
        {"a sprite as large as the library can convert, cut off",
         one("RLE ", rle_sprite_payload(16, 65535, 5461, std::vector<std::vector<long>>(5460))),
         "line that is cut off"},
        {"a sprite line wider than the sprite", one("RLE ", rle_sprite_payload(16, 4, 1, {{3, -2}})),
         "wider than its 4 pixels"},
        {"a sprite line of 15 bits running the width of the line end",
         one("RLE ", rle_sprite_payload(15, 4, 1, {{0x7C1F}})), "wider than its 4 pixels"},
        {"a sprite line without its end", one("RLE ", sprite.substr(0, sprite.size() - 2)), "line that is cut off"},
        {"a sprite whose pixels are cut off", one("RLE ", rle_sprite_payload(24, 4, 1, {{4}}).substr(0, 20)),
         "line that is cut off"},
        {"a sprite claiming more bytes than its lines", one("RLE ", with_size(sprite, 40)),
         "claims 40 bytes for lines of"},
        {"a sprite claiming fewer bytes than its lines", one("RLE ", with_size(sprite, 4)), "claims 4 bytes"},
        {"an 8-bit sprite with bytes after its lines",
         one("RLE ", with_size(rle_sprite_payload(8, 4, 1, {{2}}), 5) + "z"), "bytes after its last line"},
        {"an 8-bit sprite cut off", one("RLE ", rle_sprite_payload(8, 4, 2, {{2}, {2}}).substr(0, 14)), "cut off"},
        // Samples.
        {"a sample of 12 bits", one("SAMP", big_endian(12, 2) + sample_payload(8, 4).substr(2)), "12 bits"},
        {"a sample of a negative length", one("SAMP", sample_payload(8, 1).substr(0, 4) + big_endian(-1, 4)),
         "a length of -1 sample frames"},
        {"a sample cut off", one("SAMP", sample_payload(-16, 8).substr(0, 20)), "fewer than its 8 sample frames"},
        {"a stereo sample holding a mono sample's bytes", one("SAMP", sample_payload(-16, 8).substr(0, 8 + 16)),
         "fewer than its 8 sample frames"},
        // Tunes.
        {"a tune with a track of negative length", one("MIDI", big_endian(96, 2) + big_endian(-5, 4)),
         "a track of -5 bytes"},
        {"a tune with a track cut off", one("MIDI", midi_payload("abc").substr(0, 8)), "a track of 3 bytes"},
        {"a tune cut off before its last track", one("MIDI", midi_payload("abc").substr(0, 20)), "is cut off"},
        // Fonts.
        {"a font of no ranges", one("FONT", big_endian(0, 4)), "no ranges"},
        {"a font range that ends more than one before it begins", one("FONT", font_payload({{1, 40, 38, 5, 9}})),
         "from 40 to 38"},
        {"a font range below the first character", one("FONT", font_payload({{1, -2, 3, 5, 9}})), "from -2"},
        {"a font range beyond the last character", one("FONT", font_payload({{1, 0x110000, 0x110000, 5, 9}})),
         "from 1114112"},
        {"one-bit and colour ranges in one font",
         one("FONT", font_payload({{1, 32, 33, 5, 9}, {8, 34, 35, 5, 9}})), "mixes"},
        {"an empty one-bit range in a colour font", one("FONT", font_payload({{8, 34, 35, 5, 9}, {1, 32, 31, 5, 9}})),
         "mixes"},
        {"colour glyphs of an unknown depth", one("FONT", font_payload({{224, 32, 33, 5, 9}})),
         "colour depth 224"},
        // Drawing one never ends the line: it writes on past the glyph.
        {"a one-bit glyph of no width", one("FONT", font_payload({{1, 32, 33, 0, 9}})), "0 x 9 pixels"},
        {"a colour glyph of no height", one("FONT", font_payload({{8, 32, 33, 4, 0}})), "4 x 0 pixels"},
        {"a colour glyph larger than the library can make", one("FONT", big_endian(0, 2) + big_endian(1, 2) + "\x10" + big_endian(32, 4) +
                                                                             big_endian(32, 4) + big_endian(32767, 2) + big_endian(16385, 2)),
         "32767 x 16385 picture, larger"},
        {"a glyph cut off", one("FONT", glyphs.substr(0, glyphs.size() - 1)), "glyph that is cut off"},
        {"more glyphs than bytes",
         one("FONT", big_endian(0, 2) + big_endian(1, 2) + "\x01" + big_endian(32, 4) + big_endian(90000, 4) +
                         std::string(400, '\0')),
         "more glyphs than it holds"},
        {"a fixed font of huge glyphs", one("FONT", big_endian(5000, 2)), "cut off"},
        {"a fixed font cut off", one("FONT", big_endian(8, 2) + std::string(100, '\0')), "cut off"},
        {"a fixed font one glyph short", one("FONT", big_endian(8, 2) + std::string(223 * 8, '\x11')), "cut off"},
        {"a proportional font of no glyphs", one("FONT", big_endian(-1, 2)), "no glyphs"},
        {"a proportional font with a glyph cut off", one("FONT", big_endian(-1, 2) + big_endian(4, 2)), "cut off"},
    };
}

TEST_F(DatafileCheckTest, DamageToAnyKindOfObjectIsRefusedWithItsReason)
{
    for (const Damage &d : damage()) {
        std::string fault, nested_fault;
        EXPECT_FALSE(passes(write("damaged.dat", datafile_bytes(d.body)), fault)) << d.what;
        EXPECT_NE(fault.find(d.fault), std::string::npos) << d.what << ": " << fault;
        // The same datafile nested in another, plain or packed, or packed
        // whole, is refused as well, and the reason leads to it.
        const std::string path = std::string("object 1 (FILE)") + (fault.find("object ") == 0 ? " / " : ": ");
        for (const std::string &nested : {datafile_object("FILE", d.body), datafile_packed_object("FILE", d.body)}) {
            EXPECT_FALSE(passes(write("outer.dat", datafile_bytes(datafile_body({datafile_object("DATA", ""), nested}))),
                                nested_fault))
                << "nested " << d.what;
            EXPECT_EQ(nested_fault, path + fault) << "nested " << d.what;
        }
        EXPECT_FALSE(passes(write("packed.dat", "slh!" + lzss_packed("ALL." + d.body)), fault)) << "packed " << d.what;
    }
}

TEST_F(DatafileCheckTest, TheReasonForDamageDeepDownNamesTheEndsOfItsPath)
{
    std::string body = datafile_body({datafile_object("DATA", "x"), datafile_object("BMP ", big_endian(7, 2))});
    for (int level = 0; level < 12; level++)
        body = datafile_body({datafile_object("FILE", body)});
    CDatafileCheck check;
    EXPECT_EQ(check.load(write("deep.dat", datafile_bytes(body)).c_str()), nullptr);
    EXPECT_EQ(check.fault(), "object 0 (FILE) / object 0 (FILE) / object 0 (FILE) / object 0 (FILE) / ... 5 more ... / "
                             "object 0 (FILE) / object 0 (FILE) / object 0 (FILE) / object 1 (BMP ) has a colour depth of 7");
}

TEST_F(DatafileCheckTest, WithoutProcTheReasonIsThatTheCopyInMemoryHasNoName)
{
    std::string good = write("good.dat", datafile_bytes(datafile_body({datafile_object("DATA", "x", "TEXT")})));
    int result = run_on_fresh_file_system("tmpfs", "/proc", 64 * 1024, [&] {
        const std::string reason = "the library cannot open its copy in memory: there is no name for it without /proc";
        CDatafileCheck check;
        bool whole = !check.load(good.c_str()) && check.fault() == reason;
        bool object = !check.load_object(good.c_str(), "TEXT", 0) && check.fault() == reason;
        return whole && object ? 0 : 1;
    });
    if (result == TROUBLE_NOT_MADE)
        GTEST_SKIP() << NEEDS_ROOT_TO_MOUNT << " a file system over /proc";
    EXPECT_EQ(result, 0);
}

TEST_F(DatafileCheckTest, FilesThatAreNoDatafilesAreRefused)
{
    for (const Case &c : std::vector<Case>{{"nothing", ""},
                                           {"a text", "[TILE_1]\nspr = x\n"},
                                           {"the old format", "slh.all." + std::string(8, '\0')},
                                           {"a packed file of garbage", "slh!" + std::string(40, '\xee')},
                                           {"a packed file of nothing", "slh!"}}) {
        CDatafileCheck check;
        EXPECT_EQ(check.load(write("not.dat", c.bytes).c_str()), nullptr) << c.what;
        EXPECT_TRUE(check.found_no_datafile()) << c.what;
    }
    CDatafileCheck check;
    EXPECT_EQ(check.load((dir + "/missing.dat").c_str()), nullptr);
    EXPECT_TRUE(check.found_no_datafile());
    EXPECT_EQ(check.load(dir.c_str()), nullptr);
    EXPECT_EQ(check.fault(), "it cannot be opened and read to its end");
}

TEST_F(DatafileCheckTest, APackedFileMustUnpackTheSameEveryTime)
{
    // Packed: four bytes as they are ("ALL."), then four copied from the
    // window. Its first bytes are zero, but its last 18 are set only as the
    // unpacker writes them, starting with the first, 4078.
    auto packed = [](int copied_from) {
        return std::string("slh!") + '\x0f' + "ALL." + char(copied_from & 0xFF) + char((copied_from >> 4 & 0xF0) | 1);
    };
    CDatafileCheck check;
    DATAFILE *none = check.load(write("zeros.dat", packed(0)).c_str());  // "ALL." and no objects
    ASSERT_NE(none, nullptr) << check.fault();
    unload_datafile(none);
    EXPECT_EQ(check.load(write("unset.dat", packed(4078 + 4)).c_str()), nullptr);
    EXPECT_EQ(check.fault(), "it unpacks to bytes left to chance");
    EXPECT_FALSE(check.found_no_datafile());
    // "ALL." again: a count far too large.
    EXPECT_EQ(check.load(write("set.dat", packed(4078)).c_str()), nullptr);
    EXPECT_NE(check.fault().find("objects"), std::string::npos) << check.fault();
}

// Pictures, sprites and fonts packed one by one reach the library packed:
// what its unpacker makes of them must be what the check's made and
// checked. Random streams, back-references anywhere in the window: up to a
// reference to a byte the library never set, where the check stops, both
// give the same bytes, and as many.
TEST_F(DatafileCheckTest, TheCheckUnpacksAnyStreamAsTheLibraryDoes)
{
    std::mt19937 random(2026);
    const std::string path = dir + "/stream.dat";
    int compared_whole = 0;
    for (int round = 0; round < 400; round++) {
        std::string stream(1 + random() % 3000, '\0');
        for (char &byte : stream)
            byte = (char)random();
        std::vector<unsigned char> ours(stream.size() * CLzssUnpacker::MOST_UNPACKED_PER_PACKED_BYTE);
        CLzssUnpacker unpacker(ours.data(), ours.size());
        unpacker.feed(reinterpret_cast<const unsigned char *>(stream.data()), stream.size(), true);
        size_t got = unpacker.unpack_to(ours.size());

        write_file(path, "slh!" + stream);
        PACKFILE *file = pack_fopen(path.c_str(), F_READ_PACKED);
        ASSERT_NE(file, nullptr);
        std::vector<unsigned char> library(ours.size() + 1);
        long library_got = pack_fread(library.data(), (long)library.size(), file);
        pack_fclose(file);
        ASSERT_GE(library_got, (long)got) << "round " << round;
        ASSERT_EQ(std::memcmp(library.data(), ours.data(), got), 0) << "round " << round;
        if (!unpacker.reached_unset_byte()) {
            EXPECT_EQ(library_got, (long)got) << "round " << round;
            compared_whole++;
        }
    }
    EXPECT_GT(compared_whole, 100);
}

// The window position the library's unpacker writes the first byte of a
// stream to: a back-reference there copies from the stream's first bytes.
const int FIRST_WRITTEN = 4096 - 18;

// A packed stream written token by token: `literals` as they are, then, for
// a `length` of 3 to 18, a back-reference to the stream's first bytes.
std::string literals_then_reference(const std::string &literals, int length)
{
    const size_t tokens = literals.size() + (length > 0 ? 1 : 0);
    std::string stream;
    for (size_t group = 0; group < tokens; group += 8) {
        std::string flags(1, '\0');
        for (size_t token = group; token < std::min(group + 8, tokens); token++) {
            if (token < literals.size()) {
                flags[0] |= char(1 << (token - group));
                flags += literals[token];
            } else {
                flags += char(FIRST_WRITTEN & 0xFF);
                flags += char((FIRST_WRITTEN >> 4 & 0xF0) | (length - 3));
            }
        }
        stream += flags;
    }
    return stream;
}

// A back-reference copies from a window whose last 18 bytes the library's
// unpacker leaves unset until it writes them, from the first on: whatever
// the heap held there. The check stops at the first such byte, also where
// it is all the object takes of the back-reference.
TEST_F(DatafileCheckTest, ABackReferenceToAWindowByteNeverWrittenIsLeftToChance)
{
    const struct {
        const char *literals;
        int position;
        size_t size;  // unpacked
        bool unset;
    } cases[] = {
        {"", FIRST_WRITTEN - 1, 3, false}, {"", FIRST_WRITTEN, 1, true}, {"", FIRST_WRITTEN, 3, true},
        {"", 4095, 3, true},  {"ab", FIRST_WRITTEN + 1, 5, false}, {"ab", FIRST_WRITTEN + 2, 3, true},
    };
    for (const auto &c : cases) {
        const std::string where = std::string(c.literals) + " then " + std::to_string(c.position) + ", " +
                                  std::to_string(c.size) + " bytes";
        std::string stream = std::string(1, char((1 << strlen(c.literals)) - 1)) + c.literals +
                             char(c.position & 0xFF) + char(c.position >> 4 & 0xF0);
        unsigned char out[8];
        CLzssUnpacker unpacker(out, sizeof out);
        unpacker.feed(reinterpret_cast<const unsigned char *>(stream.data()), stream.size(), true);
        unpacker.unpack_to(c.size);
        EXPECT_EQ(unpacker.reached_unset_byte(), c.unset) << where;
        std::string fault;
        EXPECT_EQ(passes(write("window.dat", datafile_bytes(packed("DATA", stream, (long)c.size))), fault), !c.unset)
            << where << ": " << fault;
    }
}

// How the library reads the first object of a plain datafile: its bytes
// until the library says the object has ended (as a loader that reads to
// the end of its object does), or a count of them; then the kind of the
// object after, where the library goes on reading.
struct LibraryRead {
    long bytes = 0;
    long next_kind = 0;
};

LibraryRead library_reads_first_object(const std::string &path, long count)
{
    const long AT_MOST = 1000;
    LibraryRead read;
    PACKFILE *file = pack_fopen(path.c_str(), F_READ);
    for (int word = 0; word < 4; word++)  // "slh.", "ALL.", the count, the kind
        pack_mgetl(file);
    PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
    while (read.bytes < (count < 0 ? AT_MOST : count) && (count >= 0 || !pack_feof(chunk)) &&
           pack_getc(chunk) != EOF)
        read.bytes++;
    pack_fclose_chunk(chunk);
    read.next_kind = pack_mgetl(file);
    pack_fclose(file);
    return read;
}

// The bytes the check hands the library for the datafile at `path`.
std::string copy_handed_on(const std::string &path)
{
    CUnpackedDatafile datafile;
    if (!datafile.open(path.c_str()))
        return "";
    CDatafileCopy copy(datafile);
    CDatafileWalk walk;
    if (!walk.walk(datafile, copy))
        return "";
    std::unique_ptr<CMemoryFile> file = copy.finished_file(walk.end());
    return file ? read_file(file->name()) : "";
}

// The library's unpacker stops in the midst of a back-reference when it has
// an object's bytes, and then never says that the object has ended: a
// loader that reads until it has (a proportional font) goes on into the
// bytes after the object. A loader that reads a count of bytes ends where
// the check's unpacking did, as does every loader of an object handed over
// plain. So does the library, for each object the check hands it, whichever
// byte of a back-reference ends the object.
TEST_F(DatafileCheckTest, TheLibraryEndsReadingEveryObjectHandedToItWhereTheCheckDid)
{
    std::string font = big_endian(-1, 2) + big_endian(8, 2) + big_endian(4, 2) + std::string(32, '\x11') +
                       big_endian(6, 2) + big_endian(4, 2) + std::string(24, '\x22');
    const struct {
        const char *what;
        const char *kind;
        std::string payload;
        bool reads_to_the_end;
    } objects[] = {
        {"a proportional font", "FONT", font, true},
        {"a picture", "BMP ", bitmap_payload(8, 8, 4), false},
    };
    const long DATA = DAT_ID('D', 'A', 'T', 'A');
    for (const auto &object : objects) {
        for (int length : {3, 18}) {
            for (int ending = 0; ending <= length; ending++) {
                const std::string where = std::string(object.what) + ", ending at byte " + std::to_string(ending) +
                                          " of a back-reference of " + std::to_string(length);
                // Its last bytes repeat its first, copied by the back-reference.
                std::string payload = object.payload;
                const long size = (long)payload.size();
                payload.replace(size - ending, ending, payload.substr(0, ending));
                std::string stream = literals_then_reference(payload.substr(0, size - ending), ending ? length : 0);
                std::string path = write("ending.dat", datafile_bytes(datafile_body(
                                                           {packed_object(object.kind, stream, size),
                                                            datafile_object("DATA", "after")})));
                const long count = object.reads_to_the_end ? -1 : size;
                LibraryRead original = library_reads_first_object(path, -1);
                EXPECT_EQ(original.bytes > size, ending > 0) << where << ": the library's own reading";

                std::string copy = copy_handed_on(path);
                ASSERT_FALSE(copy.empty()) << where;
                LibraryRead handed = library_reads_first_object(write("copy.dat", copy), count);
                EXPECT_EQ(handed.bytes, size) << where;
                EXPECT_EQ(handed.next_kind, DATA) << where;

                DATAFILE *loaded = load_checked_datafile(path.c_str());
                ASSERT_NE(loaded, nullptr) << where;
                EXPECT_EQ(std::string(static_cast<const char *>(loaded[1].dat), loaded[1].size), "after") << where;
                unload_datafile(loaded);
            }
        }
    }
}

TEST_F(DatafileCheckTest, InputsThatOnceCrashedTheLibraryAreRefused)
{
    for (const char *name : {"dat_doublefree_min.dat", "dat_badfree_min.dat", "fmp_segv_min.fmp"}) {
        std::string path = damaged_file(name);
        ASSERT_TRUE(file_exists(path)) << path;
        CDatafileCheck check;
        EXPECT_EQ(check.load(path.c_str()), nullptr) << name;
        EXPECT_FALSE(check.fault().empty()) << name;
        EXPECT_EQ(check.load_object(path.c_str(), "1_MAP", 0), nullptr) << name;
    }
}

TEST_F(DatafileCheckTest, ASingleObjectIsLoadedOnlyFromASoundFileAndOnlyOfItsKind)
{
    std::string good = write("good.dat", datafile_bytes(datafile_body({datafile_object("BMP ", bitmap_payload(24, 3, 2), "B1_BMP"),
                                                                       datafile_packed_object("DATA", "text", "B2_BMP")})));
    DATAFILE *picture = load_checked_datafile_object(good.c_str(), "B1_BMP", DAT_BITMAP);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(static_cast<BITMAP *>(picture->dat)->w, 3);
    unload_datafile_object(picture);
    DATAFILE *text = load_checked_datafile_object(good.c_str(), "b2_bmp", 0);  // named as the library matches
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char *>(text->dat), text->size), "text");
    unload_datafile_object(text);
    EXPECT_EQ(load_checked_datafile_object(good.c_str(), "B2_BMP", DAT_BITMAP), nullptr);
    EXPECT_EQ(load_checked_datafile_object(good.c_str(), "B3_BMP", DAT_BITMAP), nullptr);
    // Cut short by the library's buffer of 1024 bytes, with the memory file's
    // name before it, a long name would find an object of its first 1000 or so bytes.
    std::string cut_short;
    for (int length = 990; length < 1020; length++)
        cut_short += datafile_object("DATA", "cut short", std::string(length, 'N'));
    std::string cut = write("cut.dat", datafile_bytes(cut_short.insert(0, big_endian(30, 4))));
    EXPECT_EQ(load_checked_datafile_object(cut.c_str(), std::string(1100, 'N').c_str(), 0), nullptr);
    // The longest the buffer holds after the longest name of a memory file,
    // "/proc/self/fd/2147483647", and '#'; one more byte would be cut off.
    for (size_t length : {998, 999}) {
        DATAFILE *found = load_checked_datafile_object(cut.c_str(), std::string(length, 'N').c_str(), 0);
        EXPECT_EQ(found != nullptr, length == 998) << length;
        if (found)
            unload_datafile_object(found);
    }

}

TEST_F(DatafileCheckTest, ASingleObjectIsCheckedWithWhatTheLibraryReadsOnTheWayToItAndNothingAfter)
{
    const std::string picture = datafile_object("BMP ", bitmap_payload(24, 3, 2), "B1_BMP");
    const std::string cut_picture = datafile_object("BMP ", bitmap_payload(24, 3, 2).substr(0, 20), "B2_BMP");
    // Skipped by its stored size, which runs past the end.
    const std::string too_large = "propNAME" + big_endian(1, 4) + "A" + "DATA" + big_endian(99, 4) + big_endian(99, 4);
    struct {
        const char *what;
        std::string file;
        const char *object;
        const char *fault;  // NULL: it loads
    } cases[] = {
        {"bytes after the last object", datafile_bytes(datafile_body({picture})) + "x", "B1_BMP", nullptr},
        {"a count of too many objects", datafile_bytes(big_endian(7, 4) + picture), "B1_BMP", nullptr},
        {"a damaged object after it", datafile_bytes(datafile_body({picture, cut_picture})), "B1_BMP", nullptr},
        {"the object damaged", datafile_bytes(datafile_body({picture, cut_picture})), "B2_BMP", "cut off"},
        {"an object on the way larger than the file", datafile_bytes(datafile_body({too_large + "x", picture})),
         "B1_BMP", "claims 99 bytes"},
        {"a property on the way cut off", datafile_bytes(big_endian(1, 4) + "propNAME" + big_endian(30, 4) + "B"),
         "B1_BMP", "a property claims 30 bytes"},
    };
    for (const auto &c : cases) {
        std::string path = write("object.dat", c.file);
        for (const std::string &file : {path, write("packed.dat", "slh!" + lzss_packed(c.file.substr(4)))}) {
            CDatafileCheck check;
            DATAFILE *object = check.load_object(file.c_str(), c.object, DAT_BITMAP);
            if (c.fault) {
                EXPECT_EQ(object, nullptr) << c.what;
                EXPECT_NE(check.fault().find(c.fault), std::string::npos) << c.what << ": " << check.fault();
                continue;
            }
            ASSERT_NE(object, nullptr) << c.what << ": " << check.fault();
            EXPECT_EQ(static_cast<BITMAP *>(object->dat)->w, 3) << c.what;
            unload_datafile_object(object);
            // The library itself finds the object there too.
            DATAFILE *plain = load_datafile_object(file.c_str(), c.object);
            EXPECT_NE(plain, nullptr) << c.what;
            if (plain)
                unload_datafile_object(plain);
        }
    }
}

// load_datafile_object reads as many objects as the file's count says; a
// name into a nested datafile is looked for at the top by the library's
// opening of a file by name, which reads on to the end whatever the count.
TEST_F(DatafileCheckTest, ALookUpFindsExactlyWhatTheLibraryFinds)
{
    const std::string a = datafile_object("DATA", "a", "A"), b = datafile_object("DATA", "b", "B");
    const std::string sub = datafile_object("FILE", datafile_body({datafile_object("DATA", "x", "X")}), "SUB");
    const struct {
        std::string body;
        const char *name;
        const char *found;  // NULL: nothing
    } cases[] = {
        {big_endian(1, 4) + a + b, "A", "a"},
        {big_endian(1, 4) + a + b, "B", nullptr},
        {big_endian(0, 4) + a, "A", nullptr},
        {big_endian(-1, 4) + a, "A", nullptr},
        {big_endian(2, 4) + a + b, "B", "b"},
        {big_endian(1, 4) + a + "propNAME" + big_endian(1, 4) + "B", "B", nullptr},
        {big_endian(1, 4) + a + sub, "SUB/X", "x"},
        {big_endian(0, 4) + sub, "SUB/X", "x"},
        {big_endian(1, 4) + a + sub, "SUB", nullptr},
    };
    for (const auto &c : cases) {
        const std::string path = write("look_up.dat", datafile_bytes(c.body));
        for (const std::string &file : {path, write("packed.dat", "slh!" + lzss_packed("ALL." + c.body))}) {
            const std::string where = file + ", " + c.name;
            DATAFILE *plain = load_datafile_object(file.c_str(), c.name);
            EXPECT_EQ(plain != nullptr, c.found != nullptr) << where << ": the library's own lookup";
            if (plain)
                unload_datafile_object(plain);
            CDatafileCheck check;
            DATAFILE *checked = check.load_object(file.c_str(), c.name, 0);
            EXPECT_EQ(check.fault(), "") << where;
            if (!c.found) {
                EXPECT_EQ(checked, nullptr) << where;
                continue;
            }
            ASSERT_NE(checked, nullptr) << where;
            EXPECT_EQ(std::string(static_cast<const char *>(checked->dat), checked->size), c.found) << where;
            unload_datafile_object(checked);
        }
    }
}

TEST_F(DatafileCheckTest, AnObjectOfANestedDatafileIsFoundByItsPathWhenNoNameIsTooLongForTheLibrary)
{
    const std::string inner = datafile_object("FILE", datafile_body({datafile_object("DATA", "deep", "LEVEL")}), "SUB");
    std::string good = write("good.fmp", datafile_bytes(datafile_body({inner})));
    DATAFILE *level = load_checked_datafile_object(good.c_str(), "SUB/LEVEL", DAT_DATA);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(std::string(static_cast<const char *>(level->dat), level->size), "deep");
    unload_datafile_object(level);
    // Opening a nested object reads every name on its way into a 512-byte buffer.
    std::string long_name =
        write("long.fmp", datafile_bytes(datafile_body({datafile_object("DATA", "x", std::string(512, 'L')), inner})));
    CDatafileCheck check;
    EXPECT_EQ(check.load_object(long_name.c_str(), "SUB/LEVEL", DAT_DATA), nullptr);
    EXPECT_EQ(check.fault(), "a name of 512 bytes");
    level = check.load_object(long_name.c_str(), "SUB", DAT_FILE);  // no nested lookup: no limit
    EXPECT_NE(level, nullptr) << check.fault();
    unload_datafile_object(level);
}

TEST_F(DatafileCheckTest, AFileIsReadOnceAndTheLoaderGetsTheBytesChecked)
{
    std::string file = write("once.dat", "slh!" + lzss_packed("ALL." + datafile_body({datafile_packed_object(
                                                                       "DATA", "the level", "1_MAP")})));
    OpenCounter counter(file);
    ASSERT_TRUE(counter.is_watching());

    DATAFILE *whole = load_checked_datafile(file.c_str());
    ASSERT_NE(whole, nullptr);
    unload_datafile(whole);
    EXPECT_EQ(counter.opens(), 1) << "the whole file";

    DATAFILE *object = load_checked_datafile_object(file.c_str(), "1_MAP", DAT_DATA);
    ASSERT_NE(object, nullptr);
    unload_datafile_object(object);
    EXPECT_EQ(counter.opens(), 1) << "one object";

    datafile_errors_are_fatal = false;
    CWDatafile wrapper;
    EXPECT_FALSE(wrapper.load_datafile(file.c_str()));
    datafile_errors_are_fatal = true;
    EXPECT_EQ(counter.opens(), 1) << "the wrapper";
}

// Bytes the library keeps as they are, more than a read takes at once, go
// from the file to the memory file by the kernel: where it cannot copy from
// that file the bytes are copied through the program, a failed read is a
// refusal, and so is memory that runs out.
TEST_F(DatafileCheckTest, ALargeObjectHandedOnByTheKernelArrivesWholeOrIsRefused)
{
    std::string text;
    for (int i = 0; text.size() < (300u << 10); i++)
        text += std::to_string(i) + " ";
    // After it, a datafile whose size changes in the copy, as its object
    // packed on its own is handed over unpacked.
    std::string inner = datafile_body({datafile_packed_object("DATA", "after", "SMALL")});
    std::string file = write("large.dat", datafile_bytes(datafile_body({datafile_object("DATA", text, "BIG"),
                                                                        datafile_object("FILE", inner, "INNER")})));
    const int LOADED = 0, WRONG_BYTES = 1, REFUSED = 2;
    auto load_both_ways = [&](const char *reason) {
        CDatafileCheck check;
        DATAFILE *whole = check.load(file.c_str());
        std::string whole_fault = check.fault();
        DATAFILE *object = check.load_object(file.c_str(), "BIG", DAT_DATA);
        bool refused = !whole && !object && whole_fault.find(reason) != std::string::npos &&
                       check.fault().find(reason) != std::string::npos;
        bool right = whole && object && std::string((const char *)whole[0].dat, whole[0].size) == text &&
                     whole[1].type == DAT_FILE &&
                     std::string((const char *)((DATAFILE *)whole[1].dat)[0].dat,
                                 ((DATAFILE *)whole[1].dat)[0].size) == "after" &&
                     std::string((const char *)object->dat, object->size) == text;
        if (whole)
            unload_datafile(whole);
        if (object)
            unload_datafile_object(object);
        return right ? LOADED : refused ? REFUSED : WRONG_BYTES;
    };
    EXPECT_EQ(load_both_ways(""), LOADED);
    const struct {
        int error;
        const char *reason;
        int outcome;
    } cases[] = {
        {EINVAL, "", LOADED},
        {EIO, "it cannot be handed to the library", REFUSED},
        {ENOMEM, "there is not enough memory to check it", REFUSED},
    };
    for (const auto &trouble : cases) {
        int result = run_with_failing_call("sendfile", trouble.error, [&] { return load_both_ways(trouble.reason); });
        if (result == TROUBLE_NOT_MADE)
            GTEST_SKIP() << "needs a seccomp filter";
        EXPECT_EQ(result, trouble.outcome) << std::strerror(trouble.error);
    }
}

// A file-size limit (ulimit -f) counts the memory file the library is
// handed, and a write past it would end the program by a signal.
TEST_F(DatafileCheckTest, UnderAFileSizeLimitAFileLoadsWhereItsCopyMayBeWrittenElseIsRefusedNamingTheLimit)
{
    const std::string tileset = game_dir() + "/tileset.dat";
    std::string small = write("small.dat", datafile_bytes(datafile_body({datafile_object("DATA", "fits", "TEXT")})));
    const rlim_t LIMIT = 100 << 10;
    auto under_a_limit_of = [&](rlim_t hard, const std::function<bool()> &body) {
        return run_in_child([&] {
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit = {LIMIT, hard};
            return setrlimit(RLIMIT_FSIZE, &limit) != 0 ? TROUBLE_NOT_MADE : body() ? 0 : 1;
        });
    };
    // Soft and hard alike, as ulimit -f sets them.
    EXPECT_EQ(under_a_limit_of(LIMIT,
                               [&] {
                                   CDatafileCheck check;
                                   DATAFILE *large = check.load(tileset.c_str());
                                   bool refused = !large && check.fault().find(
                                                                "than the file-size limit (ulimit -f) of 102400 bytes") !=
                                                                std::string::npos;
                                   return refused && check.load(small.c_str());
                               }),
              0);
    // A soft limit below the hard one is raised while the copy is written.
    EXPECT_EQ(under_a_limit_of(RLIM_INFINITY,
                               [&] {
                                   DATAFILE *large = load_checked_datafile(tileset.c_str());
                                   rlimit after;
                                   return large && getrlimit(RLIMIT_FSIZE, &after) == 0 && after.rlim_cur == LIMIT;
                               }),
              0);
}

// The descriptors this process holds open.
int open_descriptors()
{
    DIR *listing = opendir("/proc/self/fd");
    int count = 0;
    while (listing && readdir(listing))
        count++;
    if (listing)
        closedir(listing);
    return count;
}

TEST_F(DatafileCheckTest, LoadsLeaveNoDescriptorOpen)
{
    std::string valid = write("valid.dat", datafile_bytes(datafile_body({datafile_packed_object("DATA", "level", "1_MAP")})));
    std::string packed = write("packed.dat", "slh!" + lzss_packed(read_file(valid).substr(4)));
    std::string damaged = write("damaged.dat", read_file(valid).substr(0, 30));
    const std::string missing = dir + "/missing.dat";
    const int before = open_descriptors();
    ASSERT_GT(before, 0);
    for (int round = 0; round < 3; round++) {
        for (const std::string &file : {valid, packed, damaged, missing}) {
            DATAFILE *whole = load_checked_datafile(file.c_str());
            if (whole)
                unload_datafile(whole);
            for (const char *name : {"1_MAP", "2_MAP"}) {
                DATAFILE *object = load_checked_datafile_object(file.c_str(), name, 0);
                if (object)
                    unload_datafile_object(object);
            }
        }
    }
    EXPECT_EQ(open_descriptors(), before);
}

// A limit on the address space counts the 64 MB that a thread's first
// allocation may set aside for an allocator arena of its own, whenever the
// library's threads come to make it: in these tests, started afresh, every
// thread allocates from the one arena.
class DatafileCheckDeathTest : public DatafileCheckTest {
protected:
    void SetUp() override
    {
        mallopt(M_ARENA_MAX, 1);
        DatafileCheckTest::SetUp();
    }
};

// Files of a few bytes, and of zeros that take no room on disk up to `size`.
std::string sparse_file(const std::string &path, const std::string &head, off_t size)
{
    write_file(path, head);
    return truncate(path.c_str(), size) == 0 ? path : std::string();
}

TEST_F(DatafileCheckDeathTest, MemoryThatCannotBeHadIsARefusalWithItsReasonAndTheNextFileThatFitsLoads)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out";
#endif
    // Files of zeros that take no room on disk, each holding a tune, which is
    // checked whole: in a packed datafile claiming 500 MB, unpacked from a
    // gigabyte; packed on its own claiming 70 MB.
    std::string whole = sparse_file(dir + "/whole.dat",
                                    "slh!" + lzss_packed("ALL." + big_endian(1, 4) + "MIDI" + big_endian(500 << 20, 4) +
                                                         big_endian(500 << 20, 4)),
                                    1L << 30);
    std::string object = sparse_file(dir + "/object.dat",
                                     datafile_bytes(big_endian(1, 4) + "MIDI" + big_endian(9 << 20, 4) +
                                                    big_endian(-(70L << 20), 4)),
                                     12 + (9 << 20) + 12);
    std::string small = write("small.dat", datafile_bytes(datafile_body({datafile_object("DATA", "fits", "TEXT")})));
    ASSERT_FALSE(whole.empty() || object.empty());
    // In a process of its own, started afresh: memory freed earlier in this
    // one could be handed out again without growing it.
    EXPECT_EXIT(
        {
            bool refused = limit_address_space_growth(32 << 20);
            for (const std::string &file : {whole, object}) {
                CDatafileCheck check;
                refused = refused && !check.load(file.c_str()) &&
                          check.fault().find("not enough memory") != std::string::npos;
            }
            DATAFILE *fits = load_checked_datafile(small.c_str());
            if (fits)
                unload_datafile(fits);
            _exit(!refused ? 1 : !fits ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DatafileCheckDeathTest, AFileTheLibraryLoadsWithinAMemoryLimitLoadsThroughTheCheckToo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out";
#endif
    // A plain datafile of one object of 24 MB: the library's load takes a
    // little more than that; the check reads none of it, and the memory file
    // it hands on is not in the address space.
    const long size = 24L << 20;
    std::string path = write("large.dat", datafile_bytes(big_endian(1, 4) + "DATA" + big_endian(size, 4) +
                                                         big_endian(size, 4)));
    ASSERT_EQ(truncate(path.c_str(), 24 + size), 0);
    EXPECT_EXIT(
        {
            if (!limit_address_space_growth(size + (12 << 20)))
                _exit(3);
            DATAFILE *checked = load_checked_datafile(path.c_str());
            if (checked)
                unload_datafile(checked);
            // The library alone, afterwards: the limit leaves it room.
            DATAFILE *plain = load_datafile(path.c_str());
            _exit(!plain ? 2 : !checked ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Bytes that need no look, in a datafile packed whole where they cannot be
// handed on unread, go on to the memory file a few blocks at a time.
TEST_F(DatafileCheckDeathTest, APackedDatafileIsHeldAFewBlocksAtATime)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out";
#endif
    const long size = 24L << 20;
    std::string packed = write("packed.dat", "slh!" + lzss_packed("ALL." + big_endian(1, 4) + "DATA" + big_endian(size, 4) +
                                                                  big_endian(size, 4) + std::string(size, '\0')));
    EXPECT_EXIT(
        {
            if (!limit_address_space_growth(8 << 20))
                _exit(3);
            CUnpackedDatafile datafile;
            CDatafileCopy copy(datafile);
            CDatafileWalk walk;
            bool walked = datafile.open(packed.c_str()) && walk.walk(datafile, copy);
            std::unique_ptr<CMemoryFile> file = walked ? copy.finished_file(walk.end()) : nullptr;
            struct stat status;
            _exit(file && stat(file->name(), &status) == 0 && status.st_size == 24 + size ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The bytes this process has read from files, pipes and sockets so far;
// 0 where the kernel does not say.
unsigned long long bytes_read_so_far()
{
    FILE *io = fopen("/proc/self/io", "r");
    char line[128];
    unsigned long long read = 0;
    while (io && fgets(line, sizeof line, io) && sscanf(line, "rchar: %llu", &read) != 1) {
    }
    if (io)
        fclose(io);
    return read;
}

// In a process of its own, whose address space may grow by at most 32 MB:
// `load` succeeds and reads less than a megabyte. 1: more memory, 2: more
// bytes read, 3: it failed.
int reads_little_within_32mb(const std::function<bool()> &load)
{
    if (!limit_address_space_growth(32 << 20))
        return 4;
    unsigned long long before = bytes_read_so_far();
    bool loaded = load();
    if (bytes_read_so_far() - before >= (1u << 20))
        return 2;
    return loaded ? 0 : 3;
}


// The last object of a datafile packed on its own may claim more packed
// bytes than it unpacks from: the library stops at its size and reads no
// further. Neither does the check, nor does it hand those bytes on.
TEST_F(DatafileCheckDeathTest, PackedBytesTheLastObjectNeverUnpacksAreNeitherReadNorHandedOn)
{
    const std::string text = "sixteen bytes...";
    const std::string sample = sample_payload(8, 8);
    // "slh.ALL.", the count, the kind and two sizes come before the packed bytes.
    auto claiming = [](const char *kind, const std::string &payload, long size, long count) {
        return datafile_bytes(big_endian(count, 4) + kind + big_endian(size - 24, 4) +
                              big_endian(-(long)payload.size(), 4) + lzss_packed(payload));
    };
    const long GIGABYTE = 1L << 30;
    std::string data = sparse_file(dir + "/data.dat", claiming("DATA", text, GIGABYTE, 1), GIGABYTE);
    std::string sound = sparse_file(dir + "/sample.dat", claiming("SAMP", sample, GIGABYTE, 1), GIGABYTE);
    ASSERT_FALSE(data.empty() || sound.empty());
    // Packed whole, the bytes left over are the datafile's own, still packed.
    std::string whole =
        write("whole.dat", "slh!" + lzss_packed(claiming("DATA", text, 100000 + 24, 1).substr(4) +
                                                std::string(100000 - lzss_packed(text).size(), 'z')));
    // AddressSanitizer's allocator ends the process when memory runs out.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EXIT(
        {
            int result = reads_little_within_32mb([&] {
                bool right = true;
                for (const std::string &file : {data, whole}) {
                    DATAFILE *loaded = load_checked_datafile(file.c_str());
                    right = right && loaded && std::string(static_cast<const char *>(loaded[0].dat), 16) == text;
                    if (loaded)
                        unload_datafile(loaded);
                    // A lookup passes over it by its stored size, unread.
                    right = right && !load_checked_datafile_object(file.c_str(), "ANOTHER", 0);
                }
                DATAFILE *loaded = load_checked_datafile(sound.c_str());
                right = right && loaded && static_cast<SAMPLE *>(loaded[0].dat)->len == 8;
                if (loaded)
                    unload_datafile(loaded);
                return right;
            });
            _exit(result);
        },
        ::testing::ExitedWithCode(0), "");
#endif
    // What the library is handed ends where the sample's packed bytes do,
    // also when they went on to it before the end was known.
    EXPECT_EQ(copy_handed_on(sound).size(), 24 + lzss_packed(sample).size());
    std::mt19937 random(28);
    std::string noise(300000, '\0');
    for (char &byte : noise)
        byte = (char)random();
    const std::string large_sample = big_endian(8, 2) + big_endian(11025, 2) + big_endian(300000, 4) + noise;
    const std::string packed_sample = lzss_packed(large_sample);
    std::string large = sparse_file(dir + "/large.dat", claiming("SAMP", large_sample, 24 + packed_sample.size() + 5000, 1),
                                    24 + packed_sample.size() + 5000);
    const std::string copy = copy_handed_on(large);
    EXPECT_EQ(copy, datafile_bytes(big_endian(1, 4) + "SAMP" + big_endian((long)packed_sample.size(), 4) +
                                   big_endian(-(long)large_sample.size(), 4) + packed_sample));
    // Before another object, they would be read as that object.
    std::string before = sparse_file(dir + "/before.dat", claiming("DATA", text, 256L << 20, 2), (256L << 20) + 13);
    ASSERT_FALSE(before.empty());
    CDatafileCheck check;
    EXPECT_EQ(check.load(before.c_str()), nullptr);
    EXPECT_NE(check.fault().find("object 0 (DATA) has " + std::to_string((256L << 20) - 24 - lzss_packed(text).size()) +
                                 " packed bytes after its 16, read as the next object"),
              std::string::npos)
        << check.fault();
}

// A lookup stops where the library's does: at the count of objects, or, for
// a name into a nested datafile, at the end of the bytes; nothing passed
// over is held.
TEST_F(DatafileCheckDeathTest, ALookUpReadsOnlyAsFarAsTheLibrarysAndHoldsNothingItPassesOver)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out";
#endif
    // No objects, then zeros: 12 bytes of them for an object of kind 0.
    std::string plain = sparse_file(dir + "/none.dat", datafile_bytes(datafile_body({})), 48L << 20);
    ASSERT_FALSE(plain.empty());
    std::string packed = write("none_packed.dat", "slh!" + lzss_packed("ALL." + std::string((48L << 20) - 8, '\0')));
    EXPECT_EXIT(
        {
            int result = reads_little_within_32mb([&] {
                CDatafileCheck check;
                return !check.load_object(plain.c_str(), "LEVEL", 0) && check.fault().empty() &&
                       !check.load_object(packed.c_str(), "LEVEL", 0) && check.fault().empty();
            });
            if (result != 0)
                _exit(result);
            // Read to the end, as the library reads them, but not held.
            limit_address_space_growth(32 << 20);
            CDatafileCheck check;
            bool none = !check.load_object(plain.c_str(), "SUB/LEVEL", 0) && check.fault().empty() &&
                        !check.load_object(packed.c_str(), "SUB/LEVEL", 0) && check.fault().empty();
            _exit(none ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DatafileCheckDeathTest, ASpriteLargerThanTheLibraryCanConvertIsRefusedAndCrashesTheLibrary)
{
    // Lines of nothing: a few bytes a line make a 65535 x 32769 sprite, whose
    // bytes as a picture of 16 bits, reckoned in an int, wrap to 65534.
    std::string huge = write("huge.dat", datafile_bytes(one("RLE ", rle_sprite_payload(16, 65535, 32769,
                                                                                      std::vector<std::vector<long>>(32769)))));
    CDatafileCheck check;
    EXPECT_EQ(check.load(huge.c_str()), nullptr);
    EXPECT_NE(check.fault().find("65535 x 32769 sprite, larger than the library can convert"), std::string::npos)
        << check.fault();
    // Loaded at another depth, it is drawn into a picture of that size.
    EXPECT_DEATH(
        {
            set_color_depth(32);
            set_color_conversion(COLORCONV_TOTAL);
            load_datafile(huge.c_str());
        },
        "");
}

// Loads `path` through the check, on a stack of `stack` bytes of its own;
// empty when it passes, else why not.
std::string checked_on_a_stack_of(size_t stack, const std::string &path)
{
    std::string fault = "(not loaded)";
    on_a_stack_of_its_own(stack, [&] {
        CDatafileCheck check;
        DATAFILE *data = check.load(path.c_str());
        fault = data ? "" : check.fault();
        if (data)
            unload_datafile(data);
        return true;
    });
    return fault;
}

// The library's loaders take some 150 bytes of the stack a level: on a
// stack of 512 kB they crash some 3500 levels deep.
const size_t SMALL_STACK = 512 << 10;

TEST_F(DatafileCheckDeathTest, DatafilesNestAsDeepAsTheLibraryHasStackFor)
{
    std::string deep = write("deep.dat", datafile_bytes(nested_body(1000)));
    std::string deeper = write("deeper.dat", "slh!" + lzss_packed("ALL." + nested_body(5000)));
    EXPECT_EQ(checked_on_a_stack_of(SMALL_STACK, deep), "");
    EXPECT_EQ(checked_on_a_stack_of(8 * SMALL_STACK, deeper), "");
    std::string fault = checked_on_a_stack_of(SMALL_STACK, deeper);
    EXPECT_NE(fault.find("nests deeper than the library has stack for"), std::string::npos) << fault;
    EXPECT_DEATH(on_a_stack_of_its_own(SMALL_STACK, [&] { return load_datafile(deeper.c_str()) != nullptr; }), "");
}

}  // namespace
