#include "support/datafile_builder.h"

#include "support/test_support.h"

#include <allegro.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

const char DAT_TOOL[] = "/usr/bin/dat";

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool run_dat(const std::vector<std::string> &argv, const std::string &dir)
{
    return run_process(argv, dir, 60).exit_status == 0;
}

void put_le(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool add_to_datafile(const std::string &dat_path, const std::vector<std::string> &files,
                     const std::string &type)
{
    std::vector<std::string> argv = {DAT_TOOL, "-c0", dat_path, "-a"};
    argv.insert(argv.end(), files.begin(), files.end());
    argv.push_back("-t");
    argv.push_back(type);
    return run_dat(argv, folder_of(dat_path));
}

bool rename_datafile_object(const std::string &dat_path, const std::string &object, const std::string &new_name)
{
    // The tool cannot write long names, so the NAME property is rewritten in
    // place: "prop", "NAME", the big-endian length, the text.
    auto property = [](const std::string &name) {
        std::string bytes = "propNAME";
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(char((name.size() >> shift) & 0xFF));
        return bytes + name;
    };
    std::string content = read_file(dat_path);
    size_t at = content.find(property(object));
    if (at == std::string::npos)
        return false;
    content.replace(at, property(object).size(), property(new_name));
    write_file(dat_path, content);
    return true;
}

void write_test_bitmap(const std::string &path, int w, int h, int r, int g, int b)
{
    BITMAP *bmp = create_bitmap_ex(32, w, h);
    clear_to_color(bmp, makecol32(r, g, b));
    save_bitmap(path.c_str(), bmp, NULL);
    destroy_bitmap(bmp);
}

void write_test_wav(const std::string &path)
{
    const uint32_t samples = 64;
    std::string wav = "RIFF";
    put_le(wav, 36 + samples, 4);
    wav += "WAVEfmt ";
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);      // PCM
    put_le(wav, 1, 2);      // mono
    put_le(wav, 11025, 4);  // sample rate
    put_le(wav, 11025, 4);  // bytes per second
    put_le(wav, 1, 2);      // block align
    put_le(wav, 8, 2);      // bits per sample
    wav += "data";
    put_le(wav, samples, 4);
    wav.append(samples, char(0x80));
    write_file(path, wav);
}

std::string big_endian(long value, int bytes)
{
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
    return out;
}

std::string datafile_bytes(const std::string &body)
{
    return "slh.ALL." + body;
}

std::string datafile_body(std::initializer_list<std::string> objects)
{
    std::string body = big_endian((long)objects.size(), 4);
    for (const std::string &object : objects)
        body += object;
    return body;
}

std::string datafile_object(const std::string &kind, const std::string &payload, const std::string &name)
{
    std::string bytes;
    if (!name.empty())
        bytes = "propNAME" + big_endian((long)name.size(), 4) + name;
    return bytes + kind + big_endian((long)payload.size(), 4) + big_endian((long)payload.size(), 4) + payload;
}

std::string bitmap_payload(int depth, int w, int h)
{
    // The reader takes 32-bit pixels without alpha as three bytes.
    int pixel_bytes = depth == 8 ? 1 : depth <= 16 && depth > 0 ? 2 : depth == -32 ? 4 : 3;
    return big_endian(depth, 2) + big_endian(w, 2) + big_endian(h, 2) + std::string((size_t)w * h * pixel_bytes, '\x5a');
}

std::string sample_payload(int bits, long frames)
{
    int frame_bytes = (bits < 0 ? 2 : 1) * (std::abs(bits) == 8 ? 1 : 2);
    return big_endian(bits, 2) + big_endian(11025, 2) + big_endian(frames, 4) +
           std::string((size_t)frames * frame_bytes, '\x10');
}

std::string font_payload(std::initializer_list<FontRange> ranges)
{
    std::string bytes = big_endian(0, 2) + big_endian((long)ranges.size(), 2);
    for (const FontRange &range : ranges) {
        bytes += char(range.depth) + big_endian(range.first, 4) + big_endian(range.last, 4);
        bool mono = range.depth == 1 || range.depth == 255;
        size_t glyph_bytes = mono ? (size_t)(range.glyph_w + 7) / 8 * range.glyph_h
                                              : bitmap_payload(range.depth == 0 ? 8 : range.depth, range.glyph_w,
                                                               range.glyph_h).size() - 6;
        for (long c = range.first; c <= range.last; c++)
            bytes += big_endian(range.glyph_w, 2) + big_endian(range.glyph_h, 2) + std::string(glyph_bytes, '\x3c');
    }
    return bytes;
}

std::string damaged_file(const std::string &name)
{
    for (const char *reader : {"campaign", "datafile", "input_config", "tile_set"}) {
        std::string path = std::string(ROLVI_SOURCE_DIR) + "/tests/fuzz/regressions/" + reader + "/" + name;
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return name + " is no file of tests/fuzz/regressions";
}
