#include "core/datafile/datafile_copy.h"

#include "core/datafile/datafile_bytes.h"
#include "core/datafile/unpacked_datafile.h"

#include <allegro.h>

#include <cstring>

namespace {

const size_t MAGIC_SIZE = 4;

}  // namespace

CDatafileCopy::CDatafileCopy(CUnpackedDatafile &datafile) : datafile(datafile), made(MAGIC_SIZE) {}

unsigned char *CDatafileCopy::replace(size_t from, size_t to, size_t size)
{
    if (!replaced) {
        replaced = true;
        put_long(grow(0) - MAGIC_SIZE, F_NOPACK_MAGIC);
    }
    keep_up_to(from);
    kept_from = to;
    unsigned char *room = grow(size);
    made += size;
    return room;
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
    keep_up_to(end);
    std::unique_ptr<CMemoryFile> file(new CMemoryFile);
    return file->append(copy.data(), made) ? std::move(file) : nullptr;
}

void CDatafileCopy::keep_up_to(size_t offset)
{
    if (offset <= kept_from)
        return;
    size_t size = offset - kept_from;
    std::memcpy(grow(size), own_source ? own_source + kept_from : datafile.at(kept_from), size);
    made += size;
    kept_from = offset;
}

// Room for `size` more bytes after those made.
unsigned char *CDatafileCopy::grow(size_t size)
{
    copy.reserve(made + size);
    return copy.data() + made;
}
