#include "core/datafile/datafile_walk.h"

#include "core/datafile/byte_buffer.h"
#include "core/datafile/datafile_bytes.h"
#include "core/datafile/datafile_copy.h"
#include "core/datafile/lzss_unpacker.h"
#include "core/datafile/object_contents_check.h"
#include "core/datafile/stack_room.h"
#include "core/datafile/unpacked_datafile.h"

#include <allegro.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The least bytes an object takes: its kind and the chunk's two sizes.
const size_t SMALLEST_OBJECT = 12;
// A chunk's two sizes.
const size_t CHUNK_SIZES = 8;
// Chunk sizes are stored as 32-bit signed numbers.
const long LARGEST_CHUNK = INT32_MAX;
// "ALL." and the object count.
const size_t DATAFILE_HEAD = 8;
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
// Objects of bytes the library keeps as they are, packed on their own, are
// handed over as stored from this size on.
const long HANDED_OVER_PACKED_FROM = 1 << 16;
// An object checked by its first bytes is unpacked this many bytes at a
// time, after those a back-reference may reach, from packed bytes read
// this many at a time.
const size_t UNPACKED_AT_ONCE = 1 << 14;
const size_t PACKED_READ_AT_ONCE = 1 << 14;
// Bytes that need no look go on to the memory file this many at a time.
const size_t PASSED_ON_AT_ONCE = 1 << 14;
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

// The most packed bytes that unpack to `size`, and then some: each byte as
// it is, and a byte of flags for every eight.
size_t most_packed_bytes_of(long size)
{
    return (size_t)size + (size_t)size / 8 + 8;
}

// The packed bytes of an object packed on its own: those read, from the
// first, of all those stored, and how many unpacking took; where its chunk
// begins, and where it ends as stored.
struct Packed {
    const unsigned char *bytes;
    size_t there;
    size_t stored;
    size_t used;
    size_t chunk_at;
    size_t end;
};

// A chunk's two sizes, equal: how the library's loaders are handed an object
// that was packed on its own.
void put_chunk_sizes(unsigned char *at, long size)
{
    put_long(at, size);
    put_long(at + 4, size);
}

}  // namespace

// The walk itself: reads as the library's loaders will, and stops at the
// first thing that would lead them astray.
class DatafileWalker {
public:
    DatafileWalker(CDatafileWalk &result, CDatafileCopy &copy)
        : result(result), copy(copy), most_nesting(nesting_the_library_has_stack_for())
    {
    }

    // A count, then that many objects, each after its properties; the bytes
    // end with the last object, since opening an object by name reads on to
    // the end.
    bool body(CDatafileBytes &bytes, int depth)
    {
        long count;
        if (!bytes.long_value(count))
            return fail("the object count is cut off");
        if (count < 0 || !bytes.may_have((size_t)count * SMALLEST_OBJECT))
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
            // What the library gets of the objects checked goes to it as
            // the walk goes on.
            if (depth == 0 && !copy.write_out(bytes.offset()))
                return fail("it cannot be handed to the library");
            n++;
        }
        if (bytes.has(1))
            return fail(std::to_string(bytes.left()) + " bytes follow the last object");
        return true;
    }

    // As load_datafile_object looks for an object: it reads as many objects
    // as the count says, skipping each by its stored size, until a NAME
    // property matches the name's first part (up to a '#' or a '/', which
    // lead into nested datafiles); the next object is the one. A name that
    // leads into a nested datafile is looked for by the library's opening of
    // a file by name, which reads on to the end of the bytes whatever the
    // count. Nothing passed over is held.
    bool object_named(CDatafileBytes bytes, const char *object_name)
    {
        size_t first_part = strcspn(object_name, "#/");
        const std::string wanted(object_name, first_part);
        const bool nested_lookup = object_name[first_part] != '\0';
        long count;
        if (!bytes.long_value(count))
            return fail("the object count is cut off");
        const long most = nested_lookup ? LONG_MAX : count;
        size_t properties_at = bytes.offset();
        bool picked = false;
        for (long n = 0; n < most && bytes.has(1);) {
            long kind;
            if (!bytes.long_value(kind))
                return fail("object " + std::to_string(n) + " is cut off");
            if (kind == DAT_PROPERTY) {
                if (!property(bytes, &wanted, &picked))
                    return false;
                continue;
            }
            if (picked)
                return nested_lookup && kind != DAT_FILE ? true : found(kind, bytes, properties_at, n);
            if (!passed_over(bytes))
                return failed_object(n, kind);
            bytes.let_go();
            properties_at = bytes.offset();
            n++;
        }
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

    bool claims_more_than_left(long size, const CDatafileBytes &bytes, const char *what = "")
    {
        return wrong("claims " + std::to_string(size) + " " + what + "bytes, " + std::to_string(bytes.left()) +
                     " are left");
    }

    // A NAME property matching `wanted` (as the library matches names)
    // sets `picked`.
    bool property(CDatafileBytes &bytes, const std::string *wanted = nullptr, bool *picked = nullptr)
    {
        long id, size;
        if (!bytes.long_value(id) || !bytes.long_value(size))
            return fail("a property is cut off");
        if (size < 0 || !bytes.has((size_t)size))
            return fail("a property claims " + std::to_string(size) + " bytes");
        if (id == DAT_NAME && size > result.longest_name)
            return fail("a name of " + std::to_string(size) + " bytes");
        if (id == DAT_NAME && wanted) {
            const std::string name(reinterpret_cast<const char *>(bytes.here()), (size_t)size);
            *picked = *picked || ustricmp(wanted->c_str(), name.c_str()) == 0;
        }
        return bytes.skip(size);
    }

    // The object the library's lookup finds: it alone, after its properties,
    // makes the datafile the library is handed.
    bool found(long kind, CDatafileBytes &bytes, size_t properties_at, long n)
    {
        unsigned char *head = copy.replace(0, properties_at, DATAFILE_HEAD);
        std::memcpy(head, "ALL.", 4);
        put_long(head + 4, 1);
        // Nothing after it is read.
        if (!object(kind, bytes, 0, true))
            return failed_object(n, kind);
        result.object_found = true;
        result.walked = bytes.offset();
        return true;
    }

    // An object on the way to the one looked for: the lookup reads its
    // stored size and skips that many bytes after the other size.
    bool passed_over(CDatafileBytes &bytes)
    {
        long stored, unpacked;
        if (!bytes.long_value(stored) || !bytes.long_value(unpacked))
            return wrong("is cut off");
        if (stored < 0 || !bytes.pass(stored))
            return claims_more_than_left(stored, bytes);
        return true;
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
        if (kind_is_held_as_bytes(kind) && bytes.may_hand_on((size_t)unpacked))
            return handed_on_unread(bytes, unpacked);
        if (kind_is_held_as_bytes(kind) && depth == 0)
            return passed_on(bytes, unpacked);
        CDatafileBytes payload;
        if (!bytes.take(unpacked, payload))
            return claims_more_than_left(unpacked, bytes);
        if (kind != DAT_FILE)
            return contents(kind, payload);
        // The datafile grows by what its own packed objects grow unpacked.
        size_t sizes_at = copy.position_of(chunk_at);
        if (!nested(payload, depth))
            return false;
        long grown = (long)(copy.position_of(bytes.offset()) - sizes_at - CHUNK_SIZES);
        if (grown == unpacked)
            return true;
        if (grown > LARGEST_CHUNK)
            return wrong("unpacks to more than a datafile holds");
        put_chunk_sizes(copy.made_at(sizes_at), grown);
        return true;
    }

    // Bytes the library keeps as they are need no look: many of them are not
    // read here but go from the file on disk to the memory file by the kernel.
    bool handed_on_unread(CDatafileBytes &bytes, long size)
    {
        size_t from = bytes.offset();
        copy.hand_on_unread(from, from + (size_t)size);
        return bytes.pass((size_t)size) || claims_more_than_left(size, bytes);
    }

    // The same where they cannot be handed on unread, as from a datafile
    // packed whole: at the top of a datafile they go on to the memory file a
    // block at a time as they are read.
    bool passed_on(CDatafileBytes &bytes, long size)
    {
        if (!bytes.may_have((size_t)size))
            return claims_more_than_left(size, bytes);
        for (size_t left = (size_t)size; left > 0;) {
            size_t block = std::min(left, PASSED_ON_AT_ONCE);
            if (!bytes.skip(block))
                return claims_more_than_left(size, bytes);
            if (!copy.write_out(bytes.offset()))
                return wrong("cannot be handed to the library");
            left -= block;
        }
        return true;
    }

    // An object packed on its own is unpacked and checked as its loader
    // would read it; a datafile packed so is walked in turn. Its packed bytes
    // are read only as far as it unpacks to its size: the library reads no
    // further, and any left over of the last object of a datafile (`last`)
    // are never read nor handed on.
    bool packed_object(long kind, CDatafileBytes &bytes, size_t chunk_at, long stored, long size, int depth,
                       bool last)
    {
        if (stored < 0 || !bytes.may_have((size_t)stored))
            return claims_more_than_left(stored, bytes, "packed ");
        if (size > LARGEST_CHUNK || size / (long)CLzssUnpacker::MOST_UNPACKED_PER_PACKED_BYTE > stored)
            return wrong("claims to unpack to " + std::to_string(size) + " bytes");
        Packed packed = {nullptr, std::min((size_t)stored, most_packed_bytes_of(size)), (size_t)stored, 0,
                         chunk_at, bytes.offset() + (size_t)stored};
        const bool handed_over_unpacked = kind_is_held_as_bytes(kind) && size < HANDED_OVER_PACKED_FROM;
        if (kind != DAT_FILE && !handed_over_unpacked && bytes_the_check_reads(kind) < (size_t)size) {
            if (!packed_through_a_window(kind, bytes, packed, size, depth, last))
                return false;
        } else {
            if (!bytes.has(packed.there))
                return claims_more_than_left(stored, bytes, "packed ");
            packed.bytes = bytes.here();
            bool sound = kind == DAT_FILE         ? packed_datafile(packed, size, depth, last)
                         : handed_over_unpacked ? packed_bytes(kind, packed, size, last)
                                                : packed_as_stored(kind, packed, size, last);
            if (!sound)
                return false;
            bytes.skip(packed.used);
        }
        return bytes.leave_unread(packed.stored - packed.used) || claims_more_than_left(stored, bytes, "packed ");
    }

    // Objects the library takes in whole are handed over unpacked, but for
    // large ones: each object the library unpacks costs it a set-up, which
    // only a large object repays.
    bool packed_bytes(long kind, Packed &packed, long size, bool last)
    {
        unsigned char *chunk = copy.replace(packed.chunk_at, packed.end, CHUNK_SIZES + size);
        if (!unpack(packed, chunk + CHUNK_SIZES, size, last))
            return false;
        put_chunk_sizes(chunk, size);
        return contents(kind, CDatafileBytes(chunk, CHUNK_SIZES, CHUNK_SIZES + size));
    }

    // The library builds pictures, sprites, fonts and the like value by
    // value, where unpacking as it reads costs it little more than reading
    // plain bytes, and its reads of the packed object are many times fewer:
    // such an object is handed over packed as stored, but for the packed
    // bytes it never reads, what it unpacks to checked aside. Its reading
    // then ends where unpacking did, as far as the count of bytes its loader
    // reads: the library's unpacker, stopped in the midst of a
    // back-reference, never says that the object has ended. An object whose
    // loader reads until it has is handed over unpacked.
    bool packed_as_stored(long kind, Packed &packed, long size, bool last)
    {
        unpacked_object.reserve((size_t)size);
        const unsigned char *unpacked = unpacked_object.data();
        if (!unpack(packed, unpacked_object.data(), size, last) ||
            !contents(kind, CDatafileBytes(unpacked, 0, (size_t)size)))
            return false;
        if (loader_reads_to_its_end(kind, unpacked, (size_t)size)) {
            unsigned char *chunk = copy.replace(packed.chunk_at, packed.end, CHUNK_SIZES + size);
            put_chunk_sizes(chunk, size);
            std::memcpy(chunk + CHUNK_SIZES, unpacked, (size_t)size);
            return true;
        }
        return leave_out_what_is_never_read(packed, copy.position_of(packed.chunk_at), size);
    }

    // The packed bytes the last object of a datafile leaves over go nowhere,
    // and its stored size says so.
    bool leave_out_what_is_never_read(const Packed &packed, size_t sizes_at, long size)
    {
        if (packed.used == packed.stored)
            return true;
        unsigned char sizes[CHUNK_SIZES];
        put_long(sizes, (long)packed.used);
        put_long(sizes + 4, -size);
        if (!copy.overwrite(packed.chunk_at, sizes_at, sizes, CHUNK_SIZES))
            return wrong("cannot be handed to the library");
        copy.replace(packed.end - (packed.stored - packed.used), packed.end, 0);
        return true;
    }

    // An object whose check reads only its first bytes is unpacked through
    // a window that keeps what a back-reference may reach, as its packed
    // bytes are read, a block at a time: it is handed over packed as stored,
    // and at the top of the datafile the packed bytes go on to the memory
    // file as they are used.
    bool packed_through_a_window(long kind, CDatafileBytes &bytes, Packed &packed, long size, int depth, bool last)
    {
        const size_t window = CLzssUnpacker::WINDOW, room = window + UNPACKED_AT_ONCE;
        const size_t head = std::min(bytes_the_check_reads(kind), (size_t)size), data_at = bytes.offset();
        const size_t sizes_at = copy.position_of(packed.chunk_at);
        unpacked_object.reserve(room + head);
        unsigned char *at = unpacked_object.data(), *first = at + room;
        CLzssUnpacker unpacker(at, room);
        size_t from = 0, got = 0;
        for (bool fed = false;;) {
            if (!fed) {
                size_t used = bytes.offset() - data_at, end = std::min(packed.there, used + PACKED_READ_AT_ONCE);
                if (!bytes.has(end - used))
                    return claims_more_than_left((long)packed.stored, bytes, "packed ");
                // The bytes read end where the object's must have unpacked.
                unpacker.feed(bytes.here(), end - used, end == packed.there);
                fed = true;
            }
            got = unpacker.unpack_to(std::min((size_t)size, from + room));
            if (from == 0)
                std::memcpy(first, at, std::min(got, head));
            if (unpacker.wants_more() || got == (size_t)size || unpacker.reached_unset_byte() || got < from + room) {
                bytes.skip(unpacker.consumed());
                if (depth == 0 && !copy.write_out(bytes.offset()))
                    return wrong("cannot be handed to the library");
                if (!unpacker.wants_more())
                    break;
                fed = false;
                continue;
            }
            // What a back-reference may reach goes to the front, and
            // unpacking goes on after it.
            std::memmove(at, at + room - window, window);
            from = got - window;
            unpacker.moved_to(at, from, from + room);
        }
        packed.used = bytes.offset() - data_at;
        return unpacked(packed, unpacker, got, size, last) && contents(kind, CDatafileBytes(first, 0, (size_t)size)) &&
               leave_out_what_is_never_read(packed, sizes_at, size);
    }

    // What the library's unpacker would make of the packed bytes, which must
    // unpack to at least the size claimed: the library reads on into the next
    // object when they do not. It stops as soon as it has that many, in the
    // midst of a back-reference maybe, and reads the next object from the
    // packed byte after, while opening an object by name skips the stored
    // size: packed bytes may be left over only by the last object, and the
    // library never reads those.
    bool unpack(Packed &packed, unsigned char *out, long size, bool last)
    {
        CLzssUnpacker unpacker(out, size);
        unpacker.feed(packed.bytes, packed.there, packed.there == packed.stored);
        size_t got = unpacker.unpack_to(size);
        packed.used = unpacker.consumed();
        return unpacked(packed, unpacker, got, size, last);
    }

    // Whether unpacking gave the object's bytes as the library's would.
    bool unpacked(const Packed &packed, const CLzssUnpacker &unpacker, size_t got, long size, bool last)
    {
        if (unpacker.reached_unset_byte())
            return wrong("unpacks to bytes left to chance");
        if (got < (size_t)size)
            return wrong("unpacks to fewer than its " + std::to_string(size) + " bytes");
        if (packed.used != packed.stored && !last)
            return wrong("has " + std::to_string(packed.stored - packed.used) + " packed bytes after its " +
                         std::to_string(size) + ", read as the next object");
        return true;
    }

    // A datafile packed whole as one object: unpacked on its own, then walked
    // and copied from, so that its own packed objects are unpacked in turn.
    // It is handed over unpacked, as opening one of its objects by name reads
    // it to its end.
    bool packed_datafile(Packed &packed, long size, int depth, bool last)
    {
        std::vector<unsigned char> plain(CHUNK_SIZES + size);
        if (!unpack(packed, plain.data() + CHUNK_SIZES, size, last))
            return false;
        put_chunk_sizes(plain.data(), size);
        size_t sizes_at = copy.position_of(packed.chunk_at);
        copy.replace(packed.chunk_at, packed.end, 0);
        CDatafileCopy::Source outer = copy.copy_from(plain.data());
        bool sound = nested(CDatafileBytes(plain.data(), CHUNK_SIZES, plain.size()), depth);
        copy.return_to(outer, plain.size());
        if (!sound)
            return false;
        long grown = (long)(copy.position_of(packed.end) - sizes_at - CHUNK_SIZES);
        if (grown > LARGEST_CHUNK)
            return wrong("unpacks to more than a datafile holds");
        put_chunk_sizes(copy.made_at(sizes_at), grown);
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

    CDatafileWalk &result;
    CDatafileCopy &copy;
    // What an object handed over packed unpacks to.
    CByteBuffer unpacked_object;
    const size_t most_nesting;
    std::string detail;
    std::string what;
    bool said_of_an_object = false;
    // Inner objects first.
    std::vector<std::string> path;
};

bool CDatafileWalk::walk(CUnpackedDatafile &datafile, CDatafileCopy &copy)
{
    why.clear();
    // After "ALL.", which the datafile was opened by; nothing follows the
    // last object.
    DatafileWalker walker(*this, copy);
    CDatafileBytes bytes(datafile, 4);
    if (!walker.body(bytes, 0)) {
        why = walker.reason();
        return false;
    }
    walked = bytes.offset();
    return true;
}

bool CDatafileWalk::walk_to_object(CUnpackedDatafile &datafile, CDatafileCopy &copy, const char *object_name)
{
    why.clear();
    object_found = false;
    DatafileWalker walker(*this, copy);
    if (walker.object_named(CDatafileBytes(datafile, 4), object_name))
        return true;
    why = walker.reason();
    return false;
}
