#include "support/datafile_builder.h"

#include "support/test_support.h"

#include <allegro.h>

#include <cstdint>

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
