#include "core/datafile/datafile_copy.h"

#include "core/datafile/datafile_bytes.h"
#include "core/datafile/unpacked_datafile.h"

#include <allegro.h>

#include <cstring>

namespace {

const size_t MAGIC_SIZE = CUnpackedDatafile::MAGIC_SIZE;

}  // namespace

CDatafileCopy::CDatafileCopy(CUnpackedDatafile &datafile) : datafile(datafile), made(MAGIC_SIZE) {}

unsigned char *CDatafileCopy::replace(size_t from, size_t to, size_t size)
{
    start_replacing();
    keep_up_to(from);
    kept_from = to;
    unsigned char *room = grow(size);
    made += size;
    return room;
}

void CDatafileCopy::hand_on_unread(size_t from, size_t to)
{
    start_replacing();
    keep_up_to(from);
    unread.push_back({made - unread_size, from, to - from});
    made += to - from;
    unread_size += to - from;
    kept_from = to;
}

unsigned char *CDatafileCopy::made_at(size_t position) const
{
    // Every range before it moves it back by its size.
    size_t before = 0;
    for (const Unread &range : unread)
        if (range.in_copy + before < position)
            before += range.size;
    return copy.data() + position - before;
}

CDatafileCopy::Source CDatafileCopy::copy_from(const unsigned char *bytes)
{
    Source before = {own_source, kept_from};
    own_source = bytes;
    kept_from = 0;
    return before;
}

void CDatafileCopy::return_to(const Source &before, size_t end)
{
    keep_up_to(end);
    own_source = before.bytes;
    kept_from = before.kept_from;
}

std::unique_ptr<CMemoryFile> CDatafileCopy::finished_file(size_t end)
{
    if (!replaced)
        return datafile.finished_file(end);
    std::unique_ptr<CMemoryFile> file(new CMemoryFile);
    size_t written = 0;
    for (const Unread &range : unread) {
        if (!file->append(copy.data() + written, range.in_copy - written) ||
            !datafile.hand_on(*file, range.from, range.size))
            return nullptr;
        written = range.in_copy;
    }
    // The bytes kept after the last piece replaced, the object looked for
    // alone say, are written from where they were read, not copied first.
    if (!file->append(copy.data() + written, made - unread_size - written) ||
        (end > kept_from && !file->append(source_at(kept_from), end - kept_from)))
        return nullptr;
    return file;
}

size_t CDatafileCopy::finished_size(size_t end) const
{
    if (!replaced)
        return MAGIC_SIZE + end;
    return made + (end > kept_from ? end - kept_from : 0);
}

// The copy begins with the magic number of a plain datafile.
void CDatafileCopy::start_replacing()
{
    if (replaced)
        return;
    replaced = true;
    put_long(grow(0) - MAGIC_SIZE, F_NOPACK_MAGIC);
}

void CDatafileCopy::keep_up_to(size_t offset)
{
    if (offset <= kept_from)
        return;
    size_t size = offset - kept_from;
    std::memcpy(grow(size), source_at(kept_from), size);
    made += size;
    kept_from = offset;
}

const unsigned char *CDatafileCopy::source_at(size_t offset) const
{
    return own_source ? own_source + offset : datafile.at(offset);
}

// Room for `size` more bytes after those made.
unsigned char *CDatafileCopy::grow(size_t size)
{
    size_t held = made - unread_size;
    copy.reserve(held + size);
    return copy.data() + held;
}
