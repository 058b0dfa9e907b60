#include "core/datafile/object_contents_check.h"

#include <allegro.h>

namespace {

// Glyphs of the fonts of the two older formats, whose headers do not say.
const int OLD_FONT_GLYPHS = 224;
// Character codes a font range may cover.
const long LAST_CHARACTER = 0x10FFFF;
// Where a sprite's line ends, as stored for 15 and 16 bits, and for 24 and 32.
const long SHORT_LINE_END = MASK_COLOR_16;
const long LONG_LINE_END = MASK_COLOR_32;

std::string size_text(long w, long h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

bool at_least(int w, int h, int least_width, int least_height)
{
    return w >= least_width && h >= least_height;
}

// A picture the library makes, at the deepest colour depth it may convert
// it to as it loads it.
bool picture_fits_the_library(long w, long h)
{
    return (unsigned long long)w * h * CObjectContentsCheck::DEEPEST_PIXEL_BYTES <=
           (unsigned long long)CObjectContentsCheck::MOST_BYTES_MADE;
}

// A run-length sprite loaded at another colour depth than its own is drawn
// into a picture, converted and packed again. At its worst, one pixel and
// one left clear in turn, a line of w pixels packs into w + (w + 1) / 2
// counts and pixels and its end, each as many bytes as a pixel.
bool repacked_sprite_fits_the_library(long w, long h)
{
    unsigned long long units_a_line = (unsigned long long)w + (w + 1) / 2 + 1;
    // More than w a line: the picture it is drawn into fits when these do.
    return units_a_line * h * CObjectContentsCheck::DEEPEST_PIXEL_BYTES <=
           (unsigned long long)CObjectContentsCheck::MOST_BYTES_MADE;
}

}  // namespace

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

size_t bytes_the_check_reads(long kind)
{
    switch (kind) {
    case DAT_BITMAP:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
        // The colour depth and the size.
        return 6;
    case DAT_SAMPLE:
        // The bits, the frequency and the length.
        return 8;
    default:
        return kind_is_held_as_bytes(kind) ? 0 : SIZE_MAX;
    }
}

bool loader_reads_to_its_end(long kind, const unsigned char *bytes, size_t size)
{
    int height;
    return kind == DAT_FONT && CDatafileBytes(bytes, 0, size).signed_word(height) && height < 0;
}

bool CObjectContentsCheck::check(long kind, CDatafileBytes payload)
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

// `converted`: the loader may convert the picture to another colour depth.
bool CObjectContentsCheck::picture(CDatafileBytes &bytes, int pixel_bytes, int least_width, bool converted)
{
    int w, h;
    if (!bytes.word(w) || !bytes.word(h))
        return wrong("has a picture whose size is cut off");
    if (!at_least(w, h, least_width, 1))
        return wrong("has a picture of " + size_text(w, h) + " pixels");
    if (converted && !picture_fits_the_library(w, h))
        return wrong("has a " + size_text(w, h) + " picture, larger than the library can make");
    if (!bytes.skip((size_t)w * h * pixel_bytes))
        return wrong("has a " + size_text(w, h) + " picture that is cut off");
    return true;
}

bool CObjectContentsCheck::bitmap(CDatafileBytes bytes)
{
    int depth;
    if (!bytes.signed_word(depth))
        return wrong("is cut off");
    int pixel_bytes = stored_pixel_bytes(depth);
    if (!pixel_bytes)
        return wrong("has a colour depth of " + std::to_string(depth));
    return picture(bytes, pixel_bytes, 1, true);
}

// Lines of runs: a count of pixels that follow, a count of pixels left
// clear, and the line's end. The loader copies them into as many bytes as
// the sprite claims and converts them by drawing them; drawing trusts
// every line to end and to fit the sprite's width.
bool CObjectContentsCheck::rle_sprite(CDatafileBytes bytes)
{
    int depth, w, h;
    long size;
    if (!bytes.signed_word(depth) || !bytes.word(w) || !bytes.word(h) || !bytes.long_value(size))
        return wrong("is cut off");
    int pixel_bytes = stored_pixel_bytes(depth);
    if (!pixel_bytes)
        return wrong("has a colour depth of " + std::to_string(depth));
    if (!at_least(w, h, 1, 1))
        return wrong("has a sprite of " + size_text(w, h) + " pixels");
    if (!repacked_sprite_fits_the_library(w, h))
        return wrong("has a " + size_text(w, h) + " sprite, larger than the library can convert");
    if (size < 0)
        return wrong("claims " + std::to_string(size) + " bytes");
    if (depth == 8) {
        // Kept as stored, a byte a count.
        CDatafileBytes lines;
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
bool CObjectContentsCheck::sprite_lines(CDatafileBytes &bytes, int w, int h, int unit, int pixel_bytes, unsigned long *units)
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

bool CObjectContentsCheck::byte_count(CDatafileBytes &bytes, long &count)
{
    int b;
    if (!bytes.byte(b))
        return false;
    count = (signed char)b;
    return true;
}

bool CObjectContentsCheck::is_line_end(long count, int unit)
{
    if (unit == 1)
        return count == 0;
    if (unit == 2)
        return (count & 0xFFFF) == SHORT_LINE_END;
    return (count & 0xFFFFFFFFL) == LONG_LINE_END;
}

bool CObjectContentsCheck::sample(CDatafileBytes bytes)
{
    int bits, frequency;
    long frames;
    if (!bytes.signed_word(bits) || !bytes.word(frequency) || !bytes.long_value(frames))
        return wrong("is cut off");
    int channels = bits < 0 ? 2 : 1;
    int sample_bytes = (bits == 8 || bits == -8) ? 1 : (bits == 16 || bits == -16) ? 2 : 0;
    if (!sample_bytes)
        return wrong("has " + std::to_string(bits) + " bits a sample");
    if (frames < 0)
        return wrong("has a length of " + std::to_string(frames) + " sample frames");
    if (!bytes.skip((size_t)frames * channels * sample_bytes))
        return wrong("holds fewer than its " + std::to_string(frames) + " sample frames");
    return true;
}

// Its timing, then every track's length and bytes.
bool CObjectContentsCheck::midi(CDatafileBytes bytes)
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
bool CObjectContentsCheck::font(CDatafileBytes bytes)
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

bool CObjectContentsCheck::fixed_font(CDatafileBytes bytes, int height)
{
    if (!bytes.skip((size_t)OLD_FONT_GLYPHS * height))
        return wrong("has glyphs that are cut off");
    return true;
}

// Glyphs follow until the bytes end, the library reads no more than its
// count of them and makes up the missing ones as high as the highest.
bool CObjectContentsCheck::proportional_font(CDatafileBytes bytes)
{
    int glyphs = 0;
    while (bytes.left() > 0 && glyphs < OLD_FONT_GLYPHS) {
        // Kept at 8 bits, as stored.
        if (!picture(bytes, 1, 0, false))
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
bool CObjectContentsCheck::ranged_font(CDatafileBytes bytes)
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
            if (!(mono ? mono_glyph(bytes) : picture(bytes, pixel_bytes, 0, depth != 8 && depth != 0)))
                return false;
    }
    return true;
}

// Drawing a glyph of one bit a pixel ends its line only when it has drawn
// as many pixels as its width: with none, it writes on past the line.
bool CObjectContentsCheck::mono_glyph(CDatafileBytes &bytes)
{
    int w, h;
    if (!bytes.word(w) || !bytes.word(h))
        return wrong("has a glyph whose size is cut off");
    if (!at_least(w, h, 1, 0))
        return wrong("has a glyph of " + size_text(w, h) + " pixels");
    if (!bytes.skip((size_t)(w + 7) / 8 * h))
        return wrong("has a glyph that is cut off");
    return true;
}

bool CObjectContentsCheck::wrong(const std::string &text)
{
    why = text;
    return false;
}
