/*
 * Builds datafiles and their payloads for tests in two ways: by running the library's dat tool on
 * bitmap and WAV files written here, and byte by byte from big-endian pieces, so that tests can
 * make shapes the tool never writes. A payload from bitmap_payload, sample_payload,
 * rle_sprite_payload, midi_payload or font_payload is wrapped by datafile_object or
 * datafile_packed_object. datafile_body then counts the objects, and datafile_bytes adds the
 * file's magic. lzss_packed runs the library's packer into a string through a packfile vtable that
 * can only write. rename_datafile_object patches, in place, a file the tool has made.
 */
#include "support/datafile_builder.h"

#include "support/test_support.h"

#include "core/datafile/object_contents_check.h"

#include <allegro.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

const char DAT_TOOL[] = "/usr/bin/dat";

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    // A bare name such as "x.dat" gives ".", so the tool runs in the current folder.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Little-endian, as WAV wants: put_le(out, 0x1234, 2) appends 0x34 and then 0x12.
void put_le(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool run_dat_tool(const std::vector<std::string> &arguments, const std::string &dir)
{
    // The tool packs each object through a scratch file in TMP.
    std::vector<std::string> argv = {"/usr/bin/env", "TMP=" + dir, DAT_TOOL};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Only an exit status of 0 counts as success.
    return run_process(argv, dir, 60).exit_status == 0;
}

bool add_to_datafile(const std::string &dat_path, const std::vector<std::string> &files,
                     const std::string &type)
{
    // -c0 keeps the file uncompressed, so the NAME bytes that rename_datafile_object searches for
    // appear as plain text.
    std::vector<std::string> arguments = {"-c0", dat_path, "-a"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.push_back("-t");
    arguments.push_back(type);
    return run_dat_tool(arguments, folder_of(dat_path));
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
    // The property is matched whole, length included, so "STONE" cannot match the start of
    // "STONE_BMP". Only the first match is replaced.
    size_t at = content.find(property(object));
    if (at == std::string::npos)
        return false;
    // The new length is written too, so a 300-byte name gets the length bytes 00 00 01 2C.
    content.replace(at, property(object).size(), property(new_name));
    write_file(dat_path, content);
    return true;
}

void write_test_bitmap(const std::string &path, int w, int h, int r, int g, int b)
{
    // Always 32 bits deep, whatever the file format; save_bitmap chooses that format from the
    // path's extension.
    BITMAP *bmp = create_bitmap_ex(32, w, h);
    clear_to_color(bmp, makecol32(r, g, b));
    save_bitmap(path.c_str(), bmp, NULL);
    destroy_bitmap(bmp);
}

void write_test_wav(const std::string &path)
{
    // 64 bytes of 0x80, the midpoint of unsigned 8-bit PCM, make 64 silent frames.
    write_file(path, wav_file(8, 1, std::string(64, char(0x80))));
}

std::string wav_file(int bits, int channels, const std::string &data)
{
    // bits is divided before the multiply: 16-bit stereo gives 2*2 = 4 bytes a frame, and 8-bit
    // mono gives 1.
    const uint32_t frame_bytes = bits / 8 * channels;
    std::string wav = "RIFF";
    // The RIFF size counts what follows its own 8 bytes: "WAVE" (4), the fmt chunk (8+16) and the
    // data header (8) make 36, plus the data.
    put_le(wav, 36 + (uint32_t)data.size(), 4);
    wav += "WAVEfmt ";
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);  // PCM
    put_le(wav, channels, 2);
    put_le(wav, 11025, 4);  // sample rate
    put_le(wav, 11025 * frame_bytes, 4);
    put_le(wav, frame_bytes, 2);
    put_le(wav, bits, 2);
    wav += "data";
    put_le(wav, (uint32_t)data.size(), 4);
    return wav + data;
}

std::string big_endian(long value, int bytes)
{
    std::string out;
    // big_endian(300, 2) gives 01 2C. A negative value keeps its two's-complement low bytes, so -5
    // in 4 bytes is FF FF FF FB.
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
    // An unpacked chunk stores its payload length twice, as both of its sizes.
    return bytes + kind + big_endian((long)payload.size(), 4) + big_endian((long)payload.size(), 4) + payload;
}

std::string datafile_packed_object(const std::string &kind, const std::string &payload, const std::string &name)
{
    std::string bytes;
    if (!name.empty())
        bytes = "propNAME" + big_endian((long)name.size(), 4) + name;
    std::string packed = lzss_packed(payload);
    // The negated unpacked size marks the chunk as packed on its own: a 100-byte payload gives FF
    // FF FF 9C.
    return bytes + kind + big_endian((long)packed.size(), 4) + big_endian(-(long)payload.size(), 4) + packed;
}

namespace {

// A packfile that keeps what is written to it in a string.
int string_putc(int c, void *userdata)
{
    static_cast<std::string *>(userdata)->push_back(char(c));
    // Returns the byte written, as putc does, so a char above 0x7F is not mistaken for EOF.
    return c & 0xFF;
}

long string_fwrite(const void *p, long n, void *userdata)
{
    static_cast<std::string *>(userdata)->append(static_cast<const char *>(p), n);
    return n;
}

int no_getc(void *) { return EOF; }
int no_ungetc(int, void *) { return EOF; }
long no_fread(void *, long, void *) { return 0; }
int no_fseek(void *, int) { return -1; }
int at_end(void *) { return 1; }
int no_error(void *) { return 0; }
int closed(void *) { return 0; }

// Every reading entry fails or reports the end of the file, so this packfile can only be written
// to.
const PACKFILE_VTABLE STRING_WRITER = {closed,     no_getc,  no_ungetc, no_fread, string_putc,
                                       string_fwrite, no_fseek, at_end,    no_error};

}  // namespace

std::string lzss_packed(const std::string &bytes)
{
    std::string packed;
    PACKFILE *out = pack_fopen_vtable(&STRING_WRITER, &packed);
    LZSS_PACK_DATA *packer = create_lzss_pack_data();
    // lzss_write takes a non-const buffer, so it works on a copy and leaves the caller's bytes
    // untouched.
    std::string copy = bytes;
    // The final 1 marks this block as the last one, so the packer writes out everything it holds.
    lzss_write(out, packer, (int)copy.size(), reinterpret_cast<unsigned char *>(&copy[0]), 1);
    free_lzss_pack_data(packer);
    pack_fclose(out);
    return packed;
}

std::string bitmap_payload(int depth, int w, int h)
{
    // Depth, width and height take 2 bytes each. A 4x3 picture of 2-byte pixels carries 6 + 24
    // bytes.
    return big_endian(depth, 2) + big_endian(w, 2) + big_endian(h, 2) +
           std::string((size_t)w * h * stored_pixel_bytes(depth), '\x5a');
}

std::string sample_payload(int bits, long frames)
{
    // Negative bits mean stereo: -16 gives 2*2 = 4 bytes a frame, and 8 gives 1.
    int frame_bytes = (bits < 0 ? 2 : 1) * (std::abs(bits) == 8 ? 1 : 2);
    return big_endian(bits, 2) + big_endian(11025, 2) + big_endian(frames, 4) +
           std::string((size_t)frames * frame_bytes, '\x10');
}

std::string rle_sprite_payload(int depth, int w, int h, const std::vector<std::vector<long>> &lines)
{
    const int unit = depth == 8 ? 1 : (depth == 15 || depth == 16) ? 2 : 4;
    // Each line ends with the depth's mask colour (0 at 8 bits), written in one unit, like a
    // count.
    const long line_end = depth == 8 ? 0 : unit == 2 ? MASK_COLOR_16 : MASK_COLOR_32;
    // Counts are stored least significant byte first, as the library's "i" readers read them.
    auto count = [unit](long value) {
        std::string bytes;
        for (int i = 0; i < unit; i++)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
        return bytes;
    };
    std::string body;
    long units = 0;
    for (const std::vector<long> &line : lines) {
        for (long n : line) {
            body += count(n);
            units++;
            if (n > 0) {
                body += std::string((size_t)n * stored_pixel_bytes(depth), '\x21');
                units += n;
            }
        }
        body += count(line_end);
        units++;
    }
    // units counts every count, pixel and line end: lines {{2, -1}} give 2 counts + 2 pixels + 1
    // end = 5 units, which is 10 bytes at depth 16.
    return big_endian(depth, 2) + big_endian(w, 2) + big_endian(h, 2) + big_endian(units * unit, 4) + body;
}

std::string midi_payload(const std::string &track)
{
    // The first 2 bytes hold 96. Then come the one track's length and bytes, and each of the other
    // tracks gets a zero length.
    std::string bytes = big_endian(96, 2) + big_endian((long)track.size(), 4) + track;
    for (int i = 1; i < MIDI_TRACKS; i++)
        bytes += big_endian(0, 4);
    return bytes;
}

std::string font_payload(std::initializer_list<FontRange> ranges)
{
    std::string bytes = big_endian(0, 2) + big_endian((long)ranges.size(), 2);
    for (const FontRange &range : ranges) {
        // Each range starts with one depth byte, then its first and last character in 4 bytes
        // each.
        bytes += char(range.depth) + big_endian(range.first, 4) + big_endian(range.last, 4);
        bool mono = range.depth == 1 || range.depth == 255;
        // Mono glyph rows round up to whole bytes: a 10x12 glyph takes 2*12 = 24 bytes. Colour
        // depth 0 is sized as 8.
        size_t glyph_bytes = mono ? (size_t)(range.glyph_w + 7) / 8 * range.glyph_h
                                  : (size_t)range.glyph_w * range.glyph_h *
                                        stored_pixel_bytes(range.depth == 0 ? 8 : range.depth);
        // Every character from first to last, both included, gets a glyph; a last below first
        // gives none.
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
    // The first reader folder that holds the name wins. When none does, this text is returned in
    // place of a path.
    return name + " is no file of tests/fuzz/regressions";
}
