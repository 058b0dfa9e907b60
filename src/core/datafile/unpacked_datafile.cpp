#include "core/datafile/unpacked_datafile.h"

#include "core/datafile/datafile_bytes.h"

#include <allegro.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Packed bytes are read in blocks of this size.
const size_t PACKED_BLOCK = 1 << 14;
// A read goes beyond what was asked for by as much as is held already (read
// since bytes were last let go), at least the first and at most the second of
// these: damage found early costs no more, many small reads cost no more than
// a few large ones, and an object passed over is not read on into. An ask of
// more than the second is read as it stands: one more call costs little next
// to it, and the object looked for alone is read no further.
const size_t LEAST_READ_AHEAD = 1 << 12;
const size_t MOST_READ_AHEAD = 1 << 14;
// Bytes of a plain file, as many as this or more, are better copied by the
// kernel than read.
const size_t HANDED_ON_FROM = 1 << 16;
// Bytes let go of at once: fewer are not worth moving those kept after them.
const size_t LEAST_LET_GO = 1 << 14;

const char *const UNREADABLE = "it cannot be opened and read to its end";
const char *const NO_DATAFILE = "it is no datafile of the current format";

bool is_magic(const unsigned char *at, long magic)
{
    return ((uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | at[3]) == (uint32_t)magic;
}

// Reads until `room` is full or the file ends; `got` says how far it came.
bool read_fully(int fd, unsigned char *into, size_t room, size_t &got)
{
    got = 0;
    while (got < room) {
        ssize_t n = read(fd, into + got, room - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += (size_t)n;
    }
    return true;
}

}  // namespace

CUnpackedDatafile::~CUnpackedDatafile()
{
    if (fd >= 0)
        close(fd);
}

bool CUnpackedDatafile::open(const char *path)
{
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    unsigned char head[MAGIC_SIZE];
    size_t got;
    if (fd < 0 || fstat(fd, &status) != 0 || !read_fully(fd, head, MAGIC_SIZE, got))
        return refuse(UNREADABLE, true);
    if (got < MAGIC_SIZE)
        return refuse(NO_DATAFILE, true);
    // What follows the magic number, as far as the file's size says.
    size_t rest = status.st_size > (off_t)MAGIC_SIZE ? (size_t)status.st_size - MAGIC_SIZE : 0;
    bool started;
    if (is_magic(head, F_NOPACK_MAGIC))
        started = start_reading(head, rest);
    else if (is_magic(head, F_PACK_MAGIC))
        started = start_unpacking(rest);
    else
        return refuse(NO_DATAFILE, true);
    return started && starts_like_a_datafile();
}

bool CUnpackedDatafile::start_reading(const unsigned char *head, size_t size)
{
    capacity = size;
    make_room(0);
    std::memcpy(memory.data(), head, MAGIC_SIZE);
    return true;
}

bool CUnpackedDatafile::start_unpacking(size_t size)
{
    capacity = size * CLzssUnpacker::MOST_UNPACKED_PER_PACKED_BYTE;
    make_room(0);
    // The library's loaders get it unpacked.
    put_long(memory.data(), F_NOPACK_MAGIC);
    block.reserve(PACKED_BLOCK);
    unread = size;
    unpacker.reset(new CLzssUnpacker(memory.data() + MAGIC_SIZE, 0));
    unpacker->feed(block.data(), 0, unread == 0);
    return true;
}

// Room for the magic number and the bytes from `first` to `end`.
void CUnpackedDatafile::make_room(size_t end)
{
    memory.reserve(MAGIC_SIZE + end - first, MAGIC_SIZE + capacity - first);
}

// The current format's magic number comes first; it is looked at before
// anything more is read.
bool CUnpackedDatafile::starts_like_a_datafile()
{
    if (reach(MAGIC_SIZE) && is_magic(at(0), DAT_MAGIC))
        return true;
    if (reached_unset_byte())
        return refuse("it unpacks to bytes left to chance", false);
    return refuse(NO_DATAFILE, true);
}

bool CUnpackedDatafile::reach(size_t end)
{
    if (end <= unpacked)
        return true;
    if (end > capacity || ended)
        return false;
    size_t goal = next_goal(end);
    if (unpacker)
        unpack(goal);
    else
        read_plain(goal);
    ended = unpacked < goal;
    return end <= unpacked;
}

bool CUnpackedDatafile::pass_to(size_t end)
{
    if (unpacker || end <= unpacked)
        return reach(end);
    if (end > capacity || ended)
        return false;
    if (lseek(fd, (off_t)(end - unpacked), SEEK_CUR) < 0)
        return reach(end);
    first = unpacked = end;
    return true;
}

void CUnpackedDatafile::let_go_before(size_t offset)
{
    // Unpacking goes on from the window of the bytes last unpacked.
    size_t window = std::min(unpacked, CLzssUnpacker::WINDOW);
    size_t from = unpacker ? std::min(offset, unpacked - window) : std::min(offset, unpacked);
    if (from < first + LEAST_LET_GO)
        return;
    std::memmove(memory.data() + MAGIC_SIZE, at(from), unpacked - from);
    first = from;
}

size_t CUnpackedDatafile::next_goal(size_t end) const
{
    if (end - unpacked >= MOST_READ_AHEAD)
        return std::min(capacity, end);
    size_t ahead = std::min(std::max(unpacked - first, LEAST_READ_AHEAD), MOST_READ_AHEAD);
    return std::min(capacity, std::max(end, unpacked + ahead));
}

// A file that cannot be read on, or that is shorter than it was, ends there.
void CUnpackedDatafile::read_plain(size_t goal)
{
    make_room(goal);
    size_t got;
    if (!read_fully(fd, memory.data() + MAGIC_SIZE + unpacked - first, goal - unpacked, got))
        got = 0;
    unpacked += got;
}

void CUnpackedDatafile::unpack(size_t goal)
{
    make_room(goal);
    unpacker->moved_to(memory.data() + MAGIC_SIZE, first, goal);
    while ((unpacked = unpacker->unpack_to(goal)) < goal && unpacker->wants_more())
        read_more_packed_bytes();
}

// The bytes the unpacker left are moved to the front of the block and more
// of the file follows them. A file that cannot be read on ends there.
void CUnpackedDatafile::read_more_packed_bytes()
{
    size_t left = block_size - unpacker->consumed();
    std::memmove(block.data(), block.data() + unpacker->consumed(), left);
    size_t got;
    size_t wanted = std::min(PACKED_BLOCK - left, unread);
    if (!read_fully(fd, block.data() + left, wanted, got) || got < wanted)
        unread = 0;
    else
        unread -= got;
    block_size = left + got;
    unpacker->feed(block.data(), block_size, unread == 0);
}

bool CUnpackedDatafile::may_hand_on(size_t size) const
{
    return !unpacker && size >= HANDED_ON_FROM;
}

bool CUnpackedDatafile::hand_on(CMemoryFile &file, size_t from, size_t size) const
{
    return !unpacker && file.append_from(fd, MAGIC_SIZE + from, size);
}

bool CUnpackedDatafile::write_to(CMemoryFile &file, size_t end) const
{
    return first == 0 && end <= unpacked && file.append(memory.data(), MAGIC_SIZE + end);
}

bool CUnpackedDatafile::refuse(const std::string &reason, bool no_datafile_there)
{
    why = reason;
    no_datafile = no_datafile_there;
    return false;
}
