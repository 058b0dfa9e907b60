#include "core/datafile/datafile_check.h"

#include "core/datafile/datafile_copy.h"
#include "core/datafile/datafile_walk.h"
#include "core/datafile/file_size_limit.h"
#include "core/datafile/memory_file.h"
#include "core/datafile/unpacked_datafile.h"
#include "core/trace_log.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <new>

namespace {

// load_datafile_object joins the file's name, '#' and the object's name in a
// buffer of 1024 bytes. A name holding a separator leads into nested
// datafiles, which the library opens by name through buffers of 512; cut
// short, either would find another object.
const size_t JOINED_NAME_BUFFER = 1024;
const size_t NESTED_NAME_BUFFER = 512;
// The longest name of a memory file: "/proc/self/fd/" and a descriptor.
const size_t MEMORY_FILE_NAME = sizeof "/proc/self/fd/2147483647" - 1;
// Opening an object of a nested datafile by name reads every name on the
// way into a 512-byte buffer.
const long LONGEST_NAME_OPENED_BY_NAME = 511;

// The library opens a memory file by its name under /proc: without /proc
// mounted, it has none.
bool can_be_opened_by_name(const CMemoryFile &file)
{
    return access(file.name(), R_OK) == 0;
}

bool leads_into_nested_datafiles(const char *object_name)
{
    return strpbrk(object_name, "#/") != nullptr;
}

}  // namespace

DATAFILE *CDatafileCheck::load(const char *path)
{
    DATAFILE *data =
        through_check(path, LONG_MAX, nullptr, [](const char *checked) { return load_datafile(checked); });
    if (!data && why.empty())
        refuse(path, "the library could not load it");
    return data;
}

DATAFILE *CDatafileCheck::load_object(const char *path, const char *object_name, int kind)
{
    const bool nested = leads_into_nested_datafiles(object_name);
    if (MEMORY_FILE_NAME + 1 + strlen(object_name) >= (nested ? NESTED_NAME_BUFFER : JOINED_NAME_BUFFER)) {
        why.clear();
        no_datafile = false;
        return NULL;
    }
    DATAFILE *object = through_check(path, nested ? LONGEST_NAME_OPENED_BY_NAME : LONG_MAX, object_name,
                                     [object_name](const char *checked) {
                                         return load_datafile_object(checked, object_name);
                                     });
    if (object && kind != 0 && object->type != kind) {
        unload_datafile_object(object);
        return NULL;
    }
    return object;
}

template <typename Load>
DATAFILE *CDatafileCheck::through_check(const char *path, long longest_name, const char *object_name, Load load)
{
    why.clear();
    no_datafile = false;
    std::unique_ptr<CMemoryFile> checked;
    try {
        checked = checked_copy(path, longest_name, object_name);
    } catch (const std::bad_alloc &) {
        refuse(path, "there is not enough memory to check it");
    }
    if (!checked)
        return NULL;
    DATAFILE *loaded = load(checked->name());
    if (!loaded && !can_be_opened_by_name(*checked))
        refuse(path, "the library cannot open its copy in memory: there is no name for it without /proc");
    return loaded;
}

// Everything but the memory file handed on is given back on the way out, so
// that the library's load has all the memory the program may take: all but
// a few small blocks kept for the next check (see CByteBuffer).
std::unique_ptr<CMemoryFile> CDatafileCheck::checked_copy(const char *path, long longest_name,
                                                          const char *object_name)
{
    CUnpackedDatafile datafile;
    if (!datafile.open(path))
        return refuse(path, datafile.fault(), datafile.found_no_datafile());
    CFileSizeLimit limit;
    CDatafileCopy copy(datafile);
    CDatafileWalk walk(longest_name);
    bool sound = object_name ? walk.walk_to_object(datafile, copy, object_name) : walk.walk(datafile, copy);
    // Unpacking stops at a byte left to chance, which the walk takes for the end.
    if (datafile.reached_unset_byte())
        return refuse(path, "it unpacks to bytes left to chance");
    if (!sound && !copy.larger_than_allowed())
        return refuse(path, walk.fault());
    // A missing object is no fault of the file's.
    if (object_name && !walk.found())
        return nullptr;
    std::unique_ptr<CMemoryFile> file = sound ? copy.finished_file(walk.end()) : nullptr;
    if (!file && copy.larger_than_allowed())
        return refuse(path, "its copy in memory is larger than the file-size limit (ulimit -f) of " +
                                std::to_string(limit.most_bytes()) + " bytes");
    return file ? std::move(file) : refuse(path, "it cannot be handed to the library");
}

std::unique_ptr<CMemoryFile> CDatafileCheck::refuse(const char *path, const std::string &reason,
                                                    bool no_datafile_there)
{
    why = reason;
    no_datafile = no_datafile_there;
    CTraceLog().add("Datafile '%s' refused: %s", path, reason.c_str());
    return nullptr;
}

DATAFILE *load_checked_datafile(const char *path)
{
    return CDatafileCheck().load(path);
}

DATAFILE *load_checked_datafile_object(const char *path, const char *object_name, int kind)
{
    return CDatafileCheck().load_object(path, object_name, kind);
}
