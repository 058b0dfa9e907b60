#include "core/datafile/datafile_copy.h"

#include "core/datafile/datafile_bytes.h"
#include "core/datafile/unpacked_datafile.h"

#include <allegro.h>

#include <cstring>

namespace {

const size_t MAGIC_SIZE = CUnpackedDatafile::MAGIC_SIZE;
// Finished bytes are written out once there are this many: fewer writes
// cost more calls than they save memory.
const size_t WRITTEN_AT_ONCE = 1 << 14;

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
    unread.push_back({held(), from, to - from});
    made += to - from;
    unread_size += to - from;
    kept_from = to;
}

unsigned char *CDatafileCopy::made_at(size_t position) const
{
    // Every range before it moves it back by its size.
    size_t before = written;
    for (const Unread &range : unread)
        if (range.in_copy + before < position)
            before += range.size;
    return copy.data() + position - before;
}

bool CDatafileCopy::overwrite(size_t offset, size_t position, const unsigned char *bytes, size_t size)
{
    if (offset >= kept_from)
        std::memcpy(replace(offset, offset + size, size), bytes, size);
    else if (position >= written)
        std::memcpy(made_at(position), bytes, size);
    else
        return file->write_at(position, bytes, size);
    return true;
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

bool CDatafileCopy::write_out(size_t offset)
{
    // Bytes left out after the last piece replaced end before it maybe.
    size_t kept = offset > kept_from ? offset - kept_from : 0;
    if (held() + kept < WRITTEN_AT_ONCE)
        return true;
    start_replacing();
    if (!write_made() || !file->append(source_at(kept_from), kept))
        return false;
    made += kept;
    written = made;
    kept_from += kept;
    datafile.let_go_before(offset);
    return true;
}

std::unique_ptr<CMemoryFile> CDatafileCopy::finished_file(size_t end)
{
    if (!file)
        file.reset(new CMemoryFile);
    if (!replaced)
        return datafile.write_to(*file, end) ? std::move(file) : nullptr;
    // The bytes kept after the last piece replaced, the object looked for
    // alone say, are written from where they were read, not copied first.
    if (!write_made() || (end > kept_from && !file->append(source_at(kept_from), end - kept_from)))
        return nullptr;
    return std::move(file);
}

// Writes the bytes made and not yet written to the memory file, those handed
// on unread in their places.
bool CDatafileCopy::write_made()
{
    if (!file)
        file.reset(new CMemoryFile);
    size_t done = 0;
    for (const Unread &range : unread) {
        if (!file->append(copy.data() + done, range.in_copy - done) || !datafile.hand_on(*file, range.from, range.size))
            return false;
        done = range.in_copy;
    }
    if (!file->append(copy.data() + done, held() - done))
        return false;
    written = made;
    unread.clear();
    unread_size = 0;
    return true;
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
    copy.reserve(held() + size);
    return copy.data() + held();
}
