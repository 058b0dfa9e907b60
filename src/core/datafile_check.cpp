#include "core/datafile_check.h"

#include "core/trace_log.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Opening an object by its name ("file#object") reads every name in the
// datafile into a 512-byte buffer.
const long LONGEST_NAME_OPENED_BY_NAME = 511;
// Glyphs of the fonts of the two older formats, whose headers do not say.
const int OLD_FONT_GLYPHS = 224;
// Character codes a font range may cover.
const long LAST_CHARACTER = 0x10FFFF;
// The least bytes an object takes: its kind and the chunk's two sizes.
const size_t SMALLEST_OBJECT = 12;

// Bytes of a datafile body or of one object, read from the front. A read that
// finds too few bytes fails and leaves the value alone.
class Bytes {
public:
    Bytes(const unsigned char *at, size_t size) : at(at), size(size) {}

    size_t left() const { return size; }

    bool long_value(long &value)
    {
        if (size < 4)
            return false;
        value = (long)(int32_t)((uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | at[3]);
        return skip(4);
    }

    bool word(int &value)
    {
        if (size < 2)
            return false;
        value = at[0] << 8 | at[1];
        return skip(2);
    }

    bool signed_word(int &value)
    {
        if (!word(value))
            return false;
        value = (int16_t)value;
        return true;
    }

    bool byte(int &value)
    {
        if (size < 1)
            return false;
        value = at[0];
        return skip(1);
    }

    bool skip(size_t count)
    {
        if (count > size)
            return false;
        at += count;
        size -= count;
        return true;
    }

    bool take(size_t count, Bytes &part)
    {
        if (count > size)
            return false;
        part = Bytes(at, count);
        return skip(count);
    }

private:
    const unsigned char *at;
    size_t size;
};

std::string kind_name(long kind)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((kind >> shift) & 0xFF);
        name += (c >= 32 && c < 127) ? c : '?';
    }
    return name;
}

bool side_is_sane(int pixels)
{
    return pixels >= 1 && pixels <= CDatafileCheck::MOST_PIXELS_A_SIDE;
}

// Walks a datafile body exactly as the library's loaders will read it and
// keeps the first reason it cannot be read safely.
class DatafileWalk {
public:
    explicit DatafileWalk(long longest_name) : longest_name(longest_name) {}

    const std::string &fault() const { return why; }

    // A count, then that many objects, each after its properties; the bytes
    // end with the last object, since opening an object by name reads on to
    // the end.
    bool body(Bytes bytes, int depth)
    {
        long count;
        if (!bytes.long_value(count))
            return fail("the object count is cut off");
        if (count < 0 || (unsigned long)count > bytes.left() / SMALLEST_OBJECT)
            return fail("claims " + std::to_string(count) + " objects in " + std::to_string(bytes.left()) + " bytes");
        for (long n = 0; n < count;) {
            long kind;
            if (!bytes.long_value(kind))
                return fail("object " + std::to_string(n) + " is cut off");
            if (kind == DAT_PROPERTY) {
                if (!property(bytes))
                    return false;
                continue;
            }
            if (!object(kind, bytes, depth))
                return fail("object " + std::to_string(n) + " (" + kind_name(kind) + ") " + detail);
            n++;
        }
        if (bytes.left() != 0)
            return fail(std::to_string(bytes.left()) + " bytes follow the last object");
        return true;
    }

private:
    bool fail(const std::string &reason)
    {
        if (why.empty())
            why = reason;
        return false;
    }

    bool wrong(const std::string &text)
    {
        detail = text;
        return false;
    }

    bool property(Bytes &bytes)
    {
        long id, size;
        if (!bytes.long_value(id) || !bytes.long_value(size))
            return fail("a property is cut off");
        if (size < 0 || (unsigned long)size > bytes.left())
            return fail("a property claims " + std::to_string(size) + " bytes");
        if (id == DAT_NAME && size > longest_name)
            return fail("a name of " + std::to_string(size) + " bytes");
        return bytes.skip(size);
    }

    // A chunk: its size as stored and its size once unpacked, negative when
    // it is compressed on its own. Neither our tools nor the game write such
    // chunks, and what the library's unpacker would consume of them cannot be
    // told in advance, so they are refused.
    bool object(long kind, Bytes &bytes, int depth)
    {
        long stored, unpacked;
        if (!bytes.long_value(stored) || !bytes.long_value(unpacked))
            return wrong("is cut off");
        if (unpacked < 0)
            return wrong("is compressed on its own");
        if (stored != unpacked)
            return wrong("has two different sizes");
        Bytes payload(nullptr, 0);
        if (!bytes.take(unpacked, payload))
            return wrong("claims " + std::to_string(unpacked) + " bytes, " + std::to_string(bytes.left()) + " are left");

        switch (kind) {
        case DAT_FILE:
            if (depth >= CDatafileCheck::MOST_NESTING)
                return wrong("nests too deep");
            if (!body(payload, depth + 1))
                return wrong("holds a damaged datafile");
            return true;
        case DAT_BITMAP:
            return bitmap(payload);
        case DAT_FONT:
            return font(payload);
        case DAT_SAMPLE:
            return sample(payload);
        case DAT_MIDI:
        case DAT_RLE_SPRITE:
        case DAT_C_SPRITE:
        case DAT_XC_SPRITE:
            return wrong("is of a kind the game never reads");
        case DAT_END:
            // The library would look for its loader among the empty slots.
            return wrong("has no kind");
        default:
            // Every other kind is loaded as the bytes it holds.
            return true;
        }
    }

    // Bytes per pixel as the library's picture reader takes them: 32-bit
    // pictures without alpha are stored as three bytes a pixel.
    static int bitmap_pixel_bytes(int depth)
    {
        switch (depth) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
        case 32:
            return 3;
        case -32:
            return 4;
        default:
            return 0;
        }
    }

    bool picture(Bytes &bytes, int pixel_bytes)
    {
        int w, h;
        if (!bytes.word(w) || !bytes.word(h))
            return wrong("has a picture whose size is cut off");
        if (!side_is_sane(w) || !side_is_sane(h))
            return wrong("has a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
        if (!bytes.skip((size_t)w * h * pixel_bytes))
            return wrong("has a " + std::to_string(w) + " x " + std::to_string(h) + " picture that is cut off");
        return true;
    }

    bool bitmap(Bytes bytes)
    {
        int depth;
        if (!bytes.signed_word(depth))
            return wrong("is cut off");
        int pixel_bytes = bitmap_pixel_bytes(depth);
        if (!pixel_bytes)
            return wrong("has a colour depth of " + std::to_string(depth));
        return picture(bytes, pixel_bytes);
    }

    bool sample(Bytes bytes)
    {
        int bits, frequency;
        long frames;
        if (!bytes.signed_word(bits) || !bytes.word(frequency) || !bytes.long_value(frames))
            return wrong("is cut off");
        int channels = bits < 0 ? 2 : 1;
        int sample_bytes = (bits == 8 || bits == -8) ? 1 : (bits == 16 || bits == -16) ? 2 : 0;
        if (!sample_bytes)
            return wrong("has " + std::to_string(bits) + " bits a sample");
        if (frames < 1 || frames > CDatafileCheck::MOST_SAMPLE_FRAMES)
            return wrong("has a length of " + std::to_string(frames) + " sample frames");
        if (!bytes.skip((size_t)frames * channels * sample_bytes))
            return wrong("holds fewer than its " + std::to_string(frames) + " sample frames");
        return true;
    }

    // Three formats, told apart by the first word: a fixed-height font of the
    // oldest format (the height), a proportional one of the next (negative),
    // or ranges of glyphs (0), which is what the tools write today.
    bool font(Bytes bytes)
    {
        int height;
        if (!bytes.signed_word(height))
            return wrong("is cut off");
        if (height > 0)
            return fixed_font(bytes, height);
        if (height < 0)
            return proportional_font(bytes);
        return ranged_font(bytes);
    }

    bool fixed_font(Bytes bytes, int height)
    {
        if (!side_is_sane(height))
            return wrong("has glyphs " + std::to_string(height) + " pixels high");
        if (!bytes.skip((size_t)OLD_FONT_GLYPHS * height))
            return wrong("has glyphs that are cut off");
        return true;
    }

    // Glyphs follow until the bytes end; the library makes up the missing
    // ones as high as the highest glyph read.
    bool proportional_font(Bytes bytes)
    {
        int glyphs = 0;
        while (bytes.left() > 0 && glyphs < OLD_FONT_GLYPHS) {
            if (!picture(bytes, 1))
                return false;
            glyphs++;
        }
        if (glyphs == 0)
            return wrong("has no glyphs");
        return true;
    }

    // The library keeps one drawing method for the whole font, so every range
    // must be of the same sort, one bit a pixel or in colour.
    bool ranged_font(Bytes bytes)
    {
        int ranges;
        if (!bytes.word(ranges))
            return wrong("is cut off");
        if (ranges == 0)
            return wrong("has no ranges");
        bool first_mono = false;
        long next_free = 0;
        for (int r = 0; r < ranges; r++) {
            int depth;
            long begin, last;
            if (!bytes.byte(depth) || !bytes.long_value(begin) || !bytes.long_value(last))
                return wrong("has range " + std::to_string(r) + " cut off");
            bool mono = depth == 1 || depth == 255;
            if (r == 0)
                first_mono = mono;
            else if (mono != first_mono)
                return wrong("mixes one-bit and colour ranges");
            if (begin < next_free || last < begin || last > LAST_CHARACTER)
                return wrong("has a range from " + std::to_string(begin) + " to " + std::to_string(last));
            next_free = last + 1;
            // Each glyph takes at least its size, two words.
            if ((unsigned long)(last - begin + 1) > bytes.left() / 4)
                return wrong("claims more glyphs than it holds");
            for (long c = begin; c <= last; c++)
                if (!(mono ? mono_glyph(bytes) : colour_glyph(bytes, depth)))
                    return false;
        }
        return true;
    }

    bool mono_glyph(Bytes &bytes)
    {
        int w, h;
        if (!bytes.word(w) || !bytes.word(h))
            return wrong("has a glyph whose size is cut off");
        if (!side_is_sane(w) || !side_is_sane(h))
            return wrong("has a glyph of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
        if (!bytes.skip((size_t)(w + 7) / 8 * h))
            return wrong("has a glyph that is cut off");
        return true;
    }

    bool colour_glyph(Bytes &bytes, int depth)
    {
        // 0 is how older tools wrote 8 bits.
        int pixel_bytes = (depth == 0 || depth == 8) ? 1 : (depth == 15 || depth == 16) ? 2
                          : (depth == 24 || depth == 32)                ? 3
                                                                        : 0;
        if (!pixel_bytes)
            return wrong("has glyphs of colour depth " + std::to_string(depth));
        return picture(bytes, pixel_bytes);
    }

    const long longest_name;
    std::string why;
    std::string detail;
};

void trace_refusal(const char *path, const std::string &reason)
{
    CTraceLog().add("Datafile '%s' refused: %s", path, reason.c_str());
}

// The library's unpacker starts with the last bytes of its window
// uninitialised: a back-reference into them among the first bytes of a packed
// file unpacks to whatever memory held, so the loader could be handed other
// bytes than the check saw. Walks the packed tokens that far and says whether
// any reads such a byte.
class UnpackStart {
public:
    static bool is_certain(PACKFILE *raw)
    {
        UnpackStart start(raw);
        return start.run();
    }

private:
    static const int WINDOW = 4096;
    static const int UNSET = 18;  // bytes at the window's end nothing has set yet
    static const int SHORTEST_COPY = 3;

    explicit UnpackStart(PACKFILE *raw) : raw(raw) {}

    bool run()
    {
        unsigned int flags = 0;
        while (produced < UNSET) {
            if (((flags >>= 1) & 256) == 0) {
                int c = pack_getc(raw);
                if (c == EOF)
                    return true;
                flags = c | 0xFF00;
            }
            if (flags & 1) {
                if (pack_getc(raw) == EOF)
                    return true;
                produced++;
                continue;
            }
            int low = pack_getc(raw), high = pack_getc(raw);
            if (low == EOF || high == EOF)
                return true;
            int from = low | (high & 0xF0) << 4;
            int length = (high & 0x0F) + SHORTEST_COPY;
            for (int k = 0; k < length && produced < UNSET; k++, produced++)
                if (!is_set((from + k) & (WINDOW - 1)))
                    return false;
        }
        return true;
    }

    // Writing starts at the first unset byte, so the first `produced` of them
    // are set.
    bool is_set(int slot) const { return slot < WINDOW - UNSET || slot - (WINDOW - UNSET) < produced; }

    PACKFILE *raw;
    int produced = 0;
};

bool unpacks_with_certainty(const char *path)
{
    PACKFILE *raw = pack_fopen(path, F_READ);
    if (!raw)
        return false;
    bool certain = pack_mgetl(raw) != F_PACK_MAGIC || UnpackStart::is_certain(raw);
    pack_fclose(raw);
    return certain;
}

enum class Stream { READ, UNREADABLE, UNSAFE, UNCERTAIN };

// The file's bytes as the library's readers see them, whole-file compression
// undone.
Stream read_stream(const char *path, std::vector<unsigned char> &bytes)
{
    if (!packfile_name_is_safe(path))
        return Stream::UNSAFE;
    PACKFILE *file = pack_fopen(path, F_READ_PACKED);
    if (!file)
        return Stream::UNREADABLE;
    // A name with '#' may have opened an object of another datafile.
    if (file->normal.flags & PACKFILE_FLAG_CHUNK) {
        pack_fclose(file);
        return Stream::UNSAFE;
    }
    if (!unpacks_with_certainty(path)) {
        pack_fclose(file);
        return Stream::UNCERTAIN;
    }
    unsigned char block[16384];
    long got;
    while ((got = pack_fread(block, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    bool failed = pack_ferror(file);
    pack_fclose(file);
    return failed ? Stream::UNREADABLE : Stream::READ;
}

const char *stream_fault(Stream stream)
{
    switch (stream) {
    case Stream::UNREADABLE:
        return "it cannot be opened and read to its end";
    case Stream::UNSAFE:
        return "its name leads into a damaged datafile";
    case Stream::UNCERTAIN:
        return "it unpacks to bytes left to chance";
    case Stream::READ:
        break;
    }
    return "";
}

// Why the library's loaders could not read these bytes safely; empty when
// they can. The old format, which they read with even less care, is refused.
std::string fault_of(const std::vector<unsigned char> &bytes, long longest_name)
{
    Bytes all(bytes.data(), bytes.size());
    long magic;
    if (!all.long_value(magic) || magic != DAT_MAGIC)
        return "it is no datafile of the current format";
    DatafileWalk walk(longest_name);
    walk.body(all, 0);
    return walk.fault();
}

}  // namespace

bool CDatafileCheck::check(const char *path)
{
    why.clear();
    std::vector<unsigned char> bytes;
    Stream stream = read_stream(path, bytes);
    if (stream != Stream::READ)
        return refuse(path, stream_fault(stream));
    std::string fault = fault_of(bytes, LONG_MAX);
    if (!fault.empty())
        return refuse(path, fault);
    return true;
}

bool CDatafileCheck::refuse(const char *path, const std::string &reason)
{
    why = reason;
    trace_refusal(path, reason);
    return false;
}

bool packfile_name_is_safe(const char *name)
{
    const char *hash = strrchr(name, '#');
    if (!hash || strcmp(name, "#") == 0)
        return true;
    // "#object" looks in the datafile appended to the program, then in a file
    // named "#".
    std::string container = hash == name ? std::string("#") : std::string(name, hash - name);
    std::vector<unsigned char> bytes;
    Stream stream = read_stream(container.c_str(), bytes);
    // The library finds no datafile there and opens `name` as a plain file.
    long magic;
    if (stream == Stream::UNREADABLE ||
        (stream == Stream::READ && (!Bytes(bytes.data(), bytes.size()).long_value(magic) || magic != DAT_MAGIC)))
        return true;
    std::string fault = stream == Stream::READ ? fault_of(bytes, LONGEST_NAME_OPENED_BY_NAME) : stream_fault(stream);
    if (!fault.empty())
        trace_refusal(container.c_str(), fault);
    return fault.empty();
}

DATAFILE *load_checked_datafile_object(const char *path, const char *object_name, int kind)
{
    DATAFILE *object = CDatafileCheck().check(path) ? load_datafile_object(path, object_name) : NULL;
    if (object && object->type != kind) {
        unload_datafile_object(object);
        return NULL;
    }
    return object;
}
