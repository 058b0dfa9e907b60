#include "core/datafile/datafile_walk.h"

#include "core/datafile/datafile_bytes.h"
#include "core/datafile/lzss_unpacker.h"
#include "core/datafile/object_contents_check.h"
#include "core/datafile/stack_room.h"

#include <allegro.h>

#include <cstdint>

namespace {

// The least bytes an object takes: its kind and the chunk's two sizes.
const size_t SMALLEST_OBJECT = 12;
// A chunk's two sizes.
const size_t CHUNK_SIZES = 8;
// Chunk sizes are stored as 32-bit signed numbers.
const long LARGEST_CHUNK = INT32_MAX;
// The library's loaders read a datafile nested in another by calling
// themselves, some 150 bytes of the stack a level, and crash when the stack
// runs out. Datafiles nest no deeper than the stack left at the walk's start
// allows at this much a level, after what is kept for all else they call.
const size_t LIBRARY_STACK_A_LEVEL = 192;
const size_t STACK_KEPT_FOR_THE_LIBRARY = 256u << 10;
// The walk takes more of the stack a level: it goes on into deeper datafiles
// on a stack of its own of WALK_STACK bytes whenever less than
// STACK_KEPT_FOR_THE_WALK is left.
const size_t WALK_STACK = 16u << 20;
const size_t STACK_KEPT_FOR_THE_WALK = 128u << 10;
// A path of objects to damage shows this many at either end.
const size_t PATH_ENDS_SHOWN = 4;

size_t nesting_the_library_has_stack_for()
{
    size_t left = stack_left();
    return left > STACK_KEPT_FOR_THE_LIBRARY ? (left - STACK_KEPT_FOR_THE_LIBRARY) / LIBRARY_STACK_A_LEVEL : 0;
}

std::string kind_name(long kind)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((kind >> shift) & 0xFF);
        name += (c >= 32 && c < 127) ? c : '?';
    }
    return name;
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
    explicit DatafileWalker(CDatafileWalk &result)
        : result(result), splices(&result.made), most_nesting(nesting_the_library_has_stack_for())
    {
    }

    // A count, then that many objects, each after its properties; the bytes
    // end with the last object, since opening an object by name reads on to
    // the end.
    bool body(CDatafileBytes bytes, int depth)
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
            if (!object(kind, bytes, depth, n + 1 == count))
                return failed_object(n, kind);
            n++;
        }
        if (bytes.has(1))
            return fail(std::to_string(bytes.left()) + " bytes follow the last object");
        return true;
    }

    // Why the walk failed, and where: the path of objects to the damage.
    std::string reason() const
    {
        if (path.empty())
            return what;
        return path_text() + (said_of_an_object ? " " : ": ") + what;
    }

private:
    // Damage to the datafile being walked.
    bool fail(const std::string &reason)
    {
        if (what.empty())
            what = reason;
        return false;
    }

    // Object n has the damage `detail` tells, or holds it in a nested datafile.
    bool failed_object(long n, long kind)
    {
        if (what.empty()) {
            what = detail;
            said_of_an_object = true;
        }
        path.push_back("object " + std::to_string(n) + " (" + kind_name(kind) + ")");
        return false;
    }

    // Outermost first; of a path through many datafiles, its ends.
    std::string path_text() const
    {
        std::string text;
        for (size_t i = path.size(); i-- > 0;) {
            bool in_the_middle = i >= PATH_ENDS_SHOWN && i < path.size() - PATH_ENDS_SHOWN;
            if (!in_the_middle)
                text += path[i] + (i > 0 ? " / " : "");
            else if (i == path.size() - PATH_ENDS_SHOWN - 1)
                text += "... " + std::to_string(path.size() - 2 * PATH_ENDS_SHOWN) + " more ... / ";
        }
        return text;
    }

    bool wrong(const std::string &text)
    {
        detail = text;
        return false;
    }

    bool property(CDatafileBytes &bytes)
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
    // packed on its own. `last`: the last object of its datafile.
    bool object(long kind, CDatafileBytes &bytes, int depth, bool last)
    {
        size_t chunk_at = bytes.offset();
        long stored, unpacked;
        if (!bytes.long_value(stored) || !bytes.long_value(unpacked))
            return wrong("is cut off");
        if (unpacked < 0)
            return packed_object(kind, bytes, chunk_at, stored, -unpacked, depth, last);
        if (stored != unpacked)
            return wrong("has two different sizes");
        CDatafileBytes payload;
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
    // unpack to at least the size claimed: the library reads on into the next
    // object when they do not. It stops as soon as it has that many, in the
    // midst of a back-reference maybe, and reads the next object from the
    // packed byte after, while opening an object by name skips the stored
    // size: packed bytes left over are read alike only after the last object.
    bool packed_object(long kind, CDatafileBytes &bytes, size_t chunk_at, long stored, long size, int depth,
                       bool last)
    {
        CDatafileBytes packed;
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
        if (unpacker.consumed() != (size_t)stored && !last)
            return wrong("has " + std::to_string(stored - unpacker.consumed()) + " packed bytes after its " +
                         std::to_string(size) + ", read as the next object");
        CDatafileBytes plain(unpacked.bytes.data(), CHUNK_SIZES, unpacked.bytes.size());
        if (kind == DAT_FILE ? !nested_packed(plain, unpacked, depth) : !contents(kind, plain))
            return false;
        if (unpacked.bytes.size() - CHUNK_SIZES > (size_t)LARGEST_CHUNK)
            return wrong("unpacks to more than a datafile holds");
        put_chunk_sizes(unpacked.bytes.data(), (long)unpacked.bytes.size() - (long)CHUNK_SIZES);
        splices->push_back(std::move(unpacked));
        return true;
    }

    bool contents(long kind, CDatafileBytes payload)
    {
        CObjectContentsCheck check;
        return check.check(kind, payload) || wrong(check.fault());
    }

    bool nested(CDatafileBytes payload, int depth)
    {
        if ((size_t)depth >= most_nesting)
            return wrong("nests deeper than the library has stack for");
        if (stack_left() < STACK_KEPT_FOR_THE_WALK)
            return on_a_stack_of_its_own(WALK_STACK, [&] { return nested(payload, depth); });
        return body(payload, depth + 1);
    }

    // A datafile packed whole as one object: its own packed objects are
    // unpacked into it in turn.
    bool nested_packed(CDatafileBytes plain, DatafileSplice &unpacked, int depth)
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

    CDatafileWalk &result;
    std::vector<DatafileSplice> *splices;
    const size_t most_nesting;
    std::string detail;
    std::string what;
    bool said_of_an_object = false;
    // Inner objects first.
    std::vector<std::string> path;
};

bool CDatafileWalk::walk(CUnpackedDatafile &datafile)
{
    why.clear();
    made.clear();
    // After "ALL.", which the datafile was opened by.
    DatafileWalker walker(*this);
    if (walker.body(CDatafileBytes(datafile, 4), 0))
        return true;
    why = walker.reason();
    return false;
}
