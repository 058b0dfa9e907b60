#include "core/datafile_walk.h"

#include "core/lzss_unpacker.h"
#include "core/unpacked_datafile.h"

#include <allegro.h>

#include <cstdint>

namespace {

// Glyphs of the fonts of the two older formats, whose headers do not say.
const int OLD_FONT_GLYPHS = 224;
// Character codes a font range may cover.
const long LAST_CHARACTER = 0x10FFFF;
// The least bytes an object takes: its kind and the chunk's two sizes.
const size_t SMALLEST_OBJECT = 12;
// A chunk's two sizes.
const size_t CHUNK_SIZES = 8;
// Chunk sizes are stored as 32-bit signed numbers.
const long LARGEST_CHUNK = INT32_MAX;
// Where a sprite's line ends, as stored for 15 and 16 bits, and for 24 and 32.
const long SHORT_LINE_END = MASK_COLOR_16;
const long LONG_LINE_END = MASK_COLOR_32;

// Bytes of a datafile, of one of its objects or of a part of one, read from
// the front. A read that finds too few bytes fails and leaves the value
// alone. The bytes of a file packed whole are unpacked as reads need them.
class Bytes {
public:
    Bytes() = default;
    Bytes(const unsigned char *base, size_t from, size_t end) : base(base), at(from), end(end) {}
    Bytes(CUnpackedDatafile &growing, size_t from)
        : base(growing.bytes()), at(from), end(SIZE_MAX), growing(&growing)
    {
    }

    // Where the next read starts, counted from the front of the whole.
    size_t offset() const { return at; }
    const unsigned char *here() const { return base + at; }

    bool has(size_t count) { return count <= end - at && (!growing || growing->reach(at + count)); }

    // Every byte that is left; a file packed whole is unpacked to its end.
    size_t left()
    {
        if (!growing)
            return end - at;
        growing->reach(SIZE_MAX);
        return growing->size() - at;
    }

    bool long_value(long &value)
    {
        if (!has(4))
            return false;
        const unsigned char *b = here();
        value = (int32_t)((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
        at += 4;
        return true;
    }

    bool word(int &value)
    {
        if (!has(2))
            return false;
        value = here()[0] << 8 | here()[1];
        at += 2;
        return true;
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
        if (!has(1))
            return false;
        value = base[at++];
        return true;
    }

    // The library's "i" readers, least significant byte first.
    bool little_signed_word(long &value)
    {
        if (!has(2))
            return false;
        value = (int16_t)(here()[1] << 8 | here()[0]);
        at += 2;
        return true;
    }

    bool little_signed_long(long &value)
    {
        if (!has(4))
            return false;
        const unsigned char *b = here();
        value = (int32_t)((uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0]);
        at += 4;
        return true;
    }

    bool skip(size_t count)
    {
        if (!has(count))
            return false;
        at += count;
        return true;
    }

    bool take(size_t count, Bytes &part)
    {
        if (!has(count))
            return false;
        part = Bytes(base, at, at + count);
        at += count;
        return true;
    }

private:
    const unsigned char *base = nullptr;
    size_t at = 0, end = 0;
    CUnpackedDatafile *growing = nullptr;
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

std::string size_text(long w, long h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

bool side_fits(int pixels, int least)
{
    return pixels >= least && pixels <= CDatafileWalk::MOST_PIXELS_A_SIDE;
}

// A chunk's two sizes, equal: how the library's loaders are handed an object
// that was packed on its own.
void put_chunk_sizes(unsigned char *at, long size)
{
    for (int copy = 0; copy < 2; copy++)
        for (int i = 0; i < 4; i++)
            *at++ = (unsigned char)(size >> (24 - 8 * i));
}

long growth_of(const std::vector<DatafileSplice> &splices, size_t from)
{
    long growth = 0;
    for (size_t i = from; i < splices.size(); i++)
        growth += (long)splices[i].bytes.size() - (long)(splices[i].to - splices[i].from);
    return growth;
}

}  // namespace

// The walk itself: reads as the library's loaders will, and stops at the
// first thing that would lead them astray.
class DatafileWalker {
public:
    explicit DatafileWalker(CDatafileWalk &result) : result(result), splices(&result.made) {}

    // A count, then that many objects, each after its properties; the bytes
    // end with the last object, since opening an object by name reads on to
    // the end.
    bool body(Bytes bytes, int depth)
    {
        long count;
        if (!bytes.long_value(count))
            return fail("the object count is cut off");
        if (count < 0 || !bytes.has((size_t)count * SMALLEST_OBJECT))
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
        if (bytes.has(1))
            return fail(std::to_string(bytes.left()) + " bytes follow the last object");
        return true;
    }

private:
    bool fail(const std::string &reason)
    {
        if (result.why.empty())
            result.why = reason;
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
        if (size < 0 || !bytes.has((size_t)size))
            return fail("a property claims " + std::to_string(size) + " bytes");
        if (id == DAT_NAME && size > result.longest_name)
            return fail("a name of " + std::to_string(size) + " bytes");
        return bytes.skip(size);
    }

    // A chunk: its size as stored and its size unpacked, negative when it is
    // packed on its own.
    bool object(long kind, Bytes &bytes, int depth)
    {
        size_t chunk_at = bytes.offset();
        long stored, unpacked;
        if (!bytes.long_value(stored) || !bytes.long_value(unpacked))
            return wrong("is cut off");
        if (unpacked < 0)
            return packed_object(kind, bytes, chunk_at, stored, -unpacked, depth);
        if (stored != unpacked)
            return wrong("has two different sizes");
        Bytes payload;
        if (!bytes.take(unpacked, payload))
            return wrong("claims " + std::to_string(unpacked) + " bytes, " + std::to_string(bytes.left()) +
                         " are left");
        if (kind != DAT_FILE)
            return contents(kind, payload);
        // The datafile grows by what its own packed objects grow unpacked.
        size_t first = splices->size();
        if (!nested(payload, depth))
            return false;
        long growth = growth_of(*splices, first);
        if (growth == 0)
            return true;
        if (unpacked + growth > LARGEST_CHUNK)
            return wrong("unpacks to more than a datafile holds");
        DatafileSplice sizes = {chunk_at, chunk_at + CHUNK_SIZES, std::vector<unsigned char>(CHUNK_SIZES)};
        put_chunk_sizes(sizes.bytes.data(), unpacked + growth);
        splices->insert(splices->begin() + first, sizes);
        return true;
    }

    // What the library's unpacker would make of the packed bytes, which must
    // unpack to exactly the size claimed and end there: the library stops
    // when it has that many and reads on into the next object when it has
    // not, while opening an object by name skips the stored size.
    bool packed_object(long kind, Bytes &bytes, size_t chunk_at, long stored, long size, int depth)
    {
        Bytes packed;
        if (stored < 0 || !bytes.take(stored, packed))
            return wrong("claims " + std::to_string(stored) + " packed bytes, " + std::to_string(bytes.left()) +
                         " are left");
        if (size > LARGEST_CHUNK || size / (long)CLzssUnpacker::MOST_UNPACKED_PER_PACKED_BYTE > stored)
            return wrong("claims to unpack to " + std::to_string(size) + " bytes");
        DatafileSplice unpacked = {chunk_at, bytes.offset(), std::vector<unsigned char>(CHUNK_SIZES + size)};
        CLzssUnpacker unpacker(unpacked.bytes.data() + CHUNK_SIZES, size);
        unpacker.feed(packed.here(), stored, true);
        size_t got = unpacker.unpack_to(size);
        if (unpacker.reached_unset_byte())
            return wrong("unpacks to bytes left to chance");
        if (got < (size_t)size)
            return wrong("unpacks to fewer than its " + std::to_string(size) + " bytes");
        if (unpacker.copy_unfinished() || unpacker.consumed() != (size_t)stored)
            return wrong("unpacks to more than its " + std::to_string(size) + " bytes");
        Bytes plain(unpacked.bytes.data(), CHUNK_SIZES, unpacked.bytes.size());
        if (kind == DAT_FILE ? !nested_packed(plain, unpacked, depth) : !contents(kind, plain))
            return false;
        if (unpacked.bytes.size() - CHUNK_SIZES > (size_t)LARGEST_CHUNK)
            return wrong("unpacks to more than a datafile holds");
        put_chunk_sizes(unpacked.bytes.data(), (long)unpacked.bytes.size() - (long)CHUNK_SIZES);
        splices->push_back(std::move(unpacked));
        return true;
    }

    bool nested(Bytes payload, int depth)
    {
        if (depth >= CDatafileWalk::MOST_NESTING)
            return wrong("nests too deep");
        if (!body(payload, depth + 1))
            return wrong("holds a damaged datafile");
        return true;
    }

    // A datafile packed whole as one object: its own packed objects are
    // unpacked into it in turn.
    bool nested_packed(Bytes plain, DatafileSplice &unpacked, int depth)
    {
        std::vector<DatafileSplice> inner;
        std::vector<DatafileSplice> *outer = splices;
        splices = &inner;
        bool sound = nested(plain, depth);
        splices = outer;
        if (!sound || inner.empty())
            return sound;
        // The splices count from the front of the same bytes, sizes included.
        std::vector<unsigned char> whole;
        put_spliced(unpacked.bytes.data(), unpacked.bytes.size(), inner, [&](const unsigned char *at, size_t n) {
            whole.insert(whole.end(), at, at + n);
            return true;
        });
        unpacked.bytes.swap(whole);
        return true;
    }

    bool contents(long kind, Bytes payload)
    {
        if (kind == DAT_END)
            // The library would look for its loader among the empty slots.
            return wrong("has no kind");
        if (kind_is_held_as_bytes(kind))
            return true;
        switch (kind) {
        case DAT_BITMAP:
        case DAT_C_SPRITE:
        case DAT_XC_SPRITE:
            // Compiled sprites are stored as pictures and made from them.
            return bitmap(payload);
        case DAT_RLE_SPRITE:
            return rle_sprite(payload);
        case DAT_FONT:
            return font(payload);
        case DAT_SAMPLE:
            return sample(payload);
        case DAT_MIDI:
            return midi(payload);
        }
        return wrong("is of a kind without a reader");
    }

    bool picture(Bytes &bytes, int pixel_bytes, int least_width)
    {
        int w, h;
        if (!bytes.word(w) || !bytes.word(h))
            return wrong("has a picture whose size is cut off");
        if (!side_fits(w, least_width) || !side_fits(h, 1))
            return wrong("has a picture of " + size_text(w, h) + " pixels");
        if (!bytes.skip((size_t)w * h * pixel_bytes))
            return wrong("has a " + size_text(w, h) + " picture that is cut off");
        return true;
    }

    bool bitmap(Bytes bytes)
    {
        int depth;
        if (!bytes.signed_word(depth))
            return wrong("is cut off");
        int pixel_bytes = stored_pixel_bytes(depth);
        if (!pixel_bytes)
            return wrong("has a colour depth of " + std::to_string(depth));
        return picture(bytes, pixel_bytes, 1);
    }

    // Lines of runs: a count of pixels that follow, a count of pixels left
    // clear, and the line's end. The loader copies them into as many bytes as
    // the sprite claims and converts them by drawing them; drawing trusts
    // every line to end and to fit the sprite's width.
    bool rle_sprite(Bytes bytes)
    {
        int depth, w, h;
        long size;
        if (!bytes.signed_word(depth) || !bytes.word(w) || !bytes.word(h) || !bytes.long_value(size))
            return wrong("is cut off");
        int pixel_bytes = stored_pixel_bytes(depth);
        if (!pixel_bytes)
            return wrong("has a colour depth of " + std::to_string(depth));
        if (!side_fits(w, 1) || !side_fits(h, 1))
            return wrong("has a sprite of " + size_text(w, h) + " pixels");
        if (size < 0)
            return wrong("claims " + std::to_string(size) + " bytes");
        if (depth == 8) {
            // Kept as stored, a byte a count.
            Bytes lines;
            if (!bytes.take(size, lines))
                return wrong("has a sprite that is cut off");
            return sprite_lines(lines, w, h, 1, 1) && (lines.left() == 0 || wrong("has bytes after its last line"));
        }
        int unit = (depth == 15 || depth == 16) ? 2 : 4;
        unsigned long units = 0;
        if (!sprite_lines(bytes, w, h, unit, pixel_bytes, &units))
            return false;
        if (units * unit != (unsigned long)size)
            return wrong("claims " + std::to_string(size) + " bytes for lines of " + std::to_string(units * unit));
        return true;
    }

    // `unit`: bytes a count takes (1, 2 or 4); `units` adds up the counts and
    // pixels the loader writes, each a unit in memory.
    bool sprite_lines(Bytes &bytes, int w, int h, int unit, int pixel_bytes, unsigned long *units = nullptr)
    {
        for (int y = 0; y < h; y++) {
            long width = 0;
            for (;;) {
                long count;
                if (!(unit == 1 ? byte_count(bytes, count)
                                : unit == 2 ? bytes.little_signed_word(count) : bytes.little_signed_long(count)))
                    return wrong("has a line that is cut off");
                if (units)
                    ++*units;
                if (is_line_end(count, unit))
                    break;
                if (count > 0) {
                    if (!bytes.skip((size_t)count * pixel_bytes))
                        return wrong("has a line that is cut off");
                    if (units)
                        *units += count;
                }
                width += count > 0 ? count : -count;
                if (width > w)
                    return wrong("has a line wider than its " + std::to_string(w) + " pixels");
            }
        }
        return true;
    }

    static bool byte_count(Bytes &bytes, long &count)
    {
        int b;
        if (!bytes.byte(b))
            return false;
        count = (signed char)b;
        return true;
    }

    static bool is_line_end(long count, int unit)
    {
        if (unit == 1)
            return count == 0;
        if (unit == 2)
            return (count & 0xFFFF) == SHORT_LINE_END;
        return (count & 0xFFFFFFFFL) == LONG_LINE_END;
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
        if (frames < 1 || frames > CDatafileWalk::MOST_SAMPLE_FRAMES)
            return wrong("has a length of " + std::to_string(frames) + " sample frames");
        if (!bytes.skip((size_t)frames * channels * sample_bytes))
            return wrong("holds fewer than its " + std::to_string(frames) + " sample frames");
        return true;
    }

    // Its timing, then every track's length and bytes.
    bool midi(Bytes bytes)
    {
        int divisions;
        if (!bytes.word(divisions))
            return wrong("is cut off");
        for (int track = 0; track < MIDI_TRACKS; track++) {
            long length;
            if (!bytes.long_value(length))
                return wrong("is cut off");
            if (length < 0 || !bytes.skip(length))
                return wrong("has a track of " + std::to_string(length) + " bytes");
        }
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
        if (!side_fits(height, 1))
            return wrong("has glyphs " + std::to_string(height) + " pixels high");
        if (!bytes.skip((size_t)OLD_FONT_GLYPHS * height))
            return wrong("has glyphs that are cut off");
        return true;
    }

    // Glyphs follow until the bytes end, the library reads no more than its
    // count of them and makes up the missing ones as high as the highest.
    bool proportional_font(Bytes bytes)
    {
        int glyphs = 0;
        while (bytes.left() > 0 && glyphs < OLD_FONT_GLYPHS) {
            if (!picture(bytes, 1, 0))
                return false;
            glyphs++;
        }
        if (glyphs == 0)
            return wrong("has no glyphs");
        return true;
    }

    // The library keeps one drawing method for the whole font, so every range
    // must be of the same sort, one bit a pixel or in colour. A font without
    // ranges has no drawing method at all. Ranges may come in any order and
    // overlap (the first that holds a character draws it) or hold nothing.
    bool ranged_font(Bytes bytes)
    {
        int ranges;
        if (!bytes.word(ranges))
            return wrong("is cut off");
        if (ranges == 0)
            return wrong("has no ranges");
        bool first_mono = false;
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
            if (begin < 0 || last > LAST_CHARACTER || last < begin - 1)
                return wrong("has a range from " + std::to_string(begin) + " to " + std::to_string(last));
            // The depth of a range of no glyphs is never used: the library's
            // own tool writes whatever its memory held.
            int pixel_bytes = mono ? 0 : stored_pixel_bytes(depth == 0 ? 8 : depth);
            if (!mono && !pixel_bytes && last >= begin)
                return wrong("has glyphs of colour depth " + std::to_string(depth));
            // Each glyph takes at least its size, two words.
            if ((unsigned long)(last - begin + 1) > bytes.left() / 4)
                return wrong("claims more glyphs than it holds");
            for (long c = begin; c <= last; c++)
                if (!(mono ? mono_glyph(bytes) : picture(bytes, pixel_bytes, 0)))
                    return false;
        }
        return true;
    }

    // Drawing a glyph of one bit a pixel ends its line only when it has drawn
    // as many pixels as its width: with none, it writes on past the line.
    bool mono_glyph(Bytes &bytes)
    {
        int w, h;
        if (!bytes.word(w) || !bytes.word(h))
            return wrong("has a glyph whose size is cut off");
        if (!side_fits(w, 1) || !side_fits(h, 0))
            return wrong("has a glyph of " + size_text(w, h) + " pixels");
        if (!bytes.skip((size_t)(w + 7) / 8 * h))
            return wrong("has a glyph that is cut off");
        return true;
    }

    CDatafileWalk &result;
    std::vector<DatafileSplice> *splices;
    std::string detail;
};

int stored_pixel_bytes(int depth)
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

bool kind_is_held_as_bytes(long kind)
{
    switch (kind) {
    case DAT_FILE:
    case DAT_BITMAP:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
    case DAT_RLE_SPRITE:
    case DAT_FONT:
    case DAT_SAMPLE:
    case DAT_MIDI:
    case DAT_END:
        return false;
    default:
        return true;
    }
}

bool CDatafileWalk::walk(CUnpackedDatafile &datafile)
{
    why.clear();
    made.clear();
    // After "ALL.", which the datafile was opened by.
    return DatafileWalker(*this).body(Bytes(datafile, 4), 0);
}
