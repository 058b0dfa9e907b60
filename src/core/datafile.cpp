/*
 * Loads a datafile only after its structure has been walked through the library's packfile reader,
 * then finds its top-level objects by name. resolve_data_path picks the file's path,
 * datafile_is_whole runs a DatafileWalk over it, and only a file that passes reaches
 * ::load_datafile. build_name_index then fills name_index, which every get_resource lookup reads.
 * unload_all frees the datafile and empties the index; load_datafile calls it first and the
 * destructor calls it last, so one CWDatafile owns at most one loaded datafile.
 */
#include "core/datafile.h"

#include "core/raise_error.h"

#include <cstdint>
#include <iostream>

// When true, a failed load or a missing name goes to raise_error; when false, load_datafile
// returns true and lookups return NULL.
bool datafile_errors_are_fatal = true;

namespace {
const int PATH_SIZE = 2048;

// The library's datafile loader trusts the counts and sizes it reads, and a
// truncated or damaged file makes it crash instead of failing. So before
// handing a file to it we walk the file's structure through the library's
// own packfile reader (which undoes the compression) and check that every
// object is whole.
class DatafileWalk {
public:
    explicit DatafileWalk(PACKFILE *file) : file(file) {}

    bool whole_datafile()
    {
        long magic;
        return read_long(magic) && magic == DAT_MAGIC && objects();
    }

private:
    // 1 << 20 objects is 1048576; any count above it, and any negative count, fails the walk
    // before the loop starts.
    static const long MOST_OBJECTS = 1L << 20;

    bool objects()
    {
        long count;
        if (!read_long(count) || count < 0 || count > MOST_OBJECTS)
            return false;
        for (long i = 0; i < count; i++)
            if (!object())
                return false;
        return true;
    }

    bool object()
    {
        long type;
        if (!read_long(type))
            return false;
        // Properties come before an object's type long. Each one is skipped by its stored size,
        // and the long after it is either another property or the type.
        while (type == DAT_PROPERTY) {
            long property, size;
            if (!read_long(property) || !read_long(size) || size < 0 || !skip(size) || !read_long(type))
                return false;
        }
        // A chunk: its size as stored, then its size once unpacked (negative
        // when it is compressed on its own).
        long stored, unpacked;
        if (!read_long(stored) || !read_long(unpacked) || stored < 0)
            return false;
        // A chunk that is not compressed on its own must give the same size both ways. For
        // example, stored 10 with unpacked 12 fails.
        if (unpacked >= 0 && unpacked != stored)
            return false;
        // An uncompressed nested datafile is walked object by object. The bytes its objects use
        // must equal its stored size exactly, so a list ending short of its chunk or running past
        // it fails. A nested datafile with negative unpacked size is only skipped.
        if (type == DAT_FILE && unpacked >= 0) {
            long start = consumed;
            return objects() && consumed - start == stored;
        }
        return skip(stored);
    }

    bool read_long(long &value)
    {
        unsigned char bytes[4];
        if (pack_fread(bytes, 4, file) != 4)
            return false;
        consumed += 4;
        // The bytes are read most significant first and sign-extended through int32_t. FF FF FF FE
        // gives -2, which the callers' negative checks then catch.
        value = (long)(int32_t)((uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3]);
        return true;
    }

    bool skip(long count)
    {
        char buffer[4096];
        while (count > 0) {
            // Reads in pieces of at most 4096 bytes. A skip of 10000 reads 4096, 4096 and then
            // 1808 bytes; a short read at any piece fails.
            long part = count < (long)sizeof buffer ? count : (long)sizeof buffer;
            if (pack_fread(buffer, part, file) != part)
                return false;
            count -= part;
            consumed += part;
        }
        return true;
    }

    PACKFILE *file;
    long consumed = 0;
};

bool datafile_is_whole(const char *path)
{
    PACKFILE *file = pack_fopen(path, F_READ_PACKED);
    if (!file)
        return false;
    // A file that cannot be opened, or fails the walk, counts as not whole.
    bool whole = DatafileWalk(file).whole_datafile();
    pack_fclose(file);
    return whole;
}
}  // namespace

char *resolve_data_path(char *out, const char *name)
{
    char program_path[PATH_SIZE];
    char candidate[PATH_SIZE];
    get_executable_name(program_path, PATH_SIZE);
    // candidate is the program's own folder joined with `name`.
    replace_filename(candidate, program_path, name, PATH_SIZE);

    const char *result = name;
    if (exists(name)) {
        result = name;
    } else if (exists(candidate)) {
        result = candidate;
    } else {
        char program_folder[PATH_SIZE];
        replace_filename(program_folder, program_path, "", PATH_SIZE);
        // find_allegro_resource returns 0 when it has written a found path into candidate;
        // otherwise the name is kept unchanged.
        if (find_allegro_resource(candidate, name, get_extension(name), NULL, NULL, NULL, program_folder,
                                  PATH_SIZE) == 0)
            result = candidate;
    }

    // The result may be `candidate` or `name` itself; copy through a buffer of
    // our own so that `out` may alias either.
    char resolved[PATH_SIZE];
    ustrzcpy(resolved, PATH_SIZE, result);
    ustrzcpy(out, PATH_SIZE, resolved);
    return out;
}

CWDatafile::CWDatafile() : datafile(NULL) {}

CWDatafile::CWDatafile(const char *file) : datafile(NULL)
{
    load_datafile(file);
}

CWDatafile::~CWDatafile()
{
    unload_all();
}

bool CWDatafile::load_datafile(const char *file)
{
    unload_all();

    char path[PATH_SIZE];
    resolve_data_path(path, file);
    // ::load_datafile is never reached for a file that fails the walk; datafile stays NULL.
    datafile = datafile_is_whole(path) ? ::load_datafile(path) : NULL;
    if (!datafile) {
        if (datafile_errors_are_fatal)
            raise_error("FATAL ERROR\nCWDatafile::load_datafile(\"%s\") failed\nFile not found or can't be loaded",
                        file);
        // Failure returns true and success returns false, the reverse of most bool results.
        return true;
    }
    build_name_index();
    return false;
}

void CWDatafile::unload_all()
{
    if (datafile) {
        unload_datafile(datafile);
        datafile = NULL;
    }
    name_index.clear();
}

void CWDatafile::build_name_index()
{
    if (!datafile)
        return;
    name_index.clear();
    // Stops at the DAT_END entry. If two objects have the same name, the later one replaces the
    // earlier in the index.
    for (DATAFILE *entry = datafile; entry->type != DAT_END; entry++)
        name_index[get_datafile_property(entry, DAT_NAME)] = entry;
}

DATAFILE *CWDatafile::get_resource(const std::string &name)
{
    auto found = name_index.find(name);
    if (found != name_index.end())
        return found->second;
    if (datafile_errors_are_fatal)
        raise_error("FATAL ERROR!\nCWDatafile::get_resource(\"%s\")\nCan't find resource.", name.c_str());
    return NULL;
}

DATAFILE *CWDatafile::get_resource(const char *name)
{
    return get_resource(std::string(name));
}

void *CWDatafile::get_resource_dat(const std::string &name)
{
    DATAFILE *entry = get_resource(name);
    // NULL passes through when the name is missing and the fatal switch is off.
    return entry ? entry->dat : NULL;
}

void *CWDatafile::get_resource_dat(const char *name)
{
    return get_resource_dat(std::string(name));
}

DATAFILE *CWDatafile::get_datafile()
{
    return datafile;
}

void CWDatafile::dump_debug_datafile_data()
{
    std::cout << "CWDatafile::dump_debug_datafile_data() called " << std::endl;
    for (const auto &item : name_index)
        std::cout << "resource name: '" << item.first << "'\t" << "pointer: " << item.second << std::endl;
}
