/*
 * Owns one datafile loaded through load_checked_datafile and finds its top-level objects by name
 * through name_index. build_name_index fills the index after a load succeeds, and unload_all
 * empties it. Every lookup that fails goes through missing(), so the fatal switch decides the
 * result in one place. The overloads that take `kind` also treat an object of another type as
 * missing.
 */
#include "core/datafile/datafile.h"

#include "core/datafile/datafile_check.h"
#include "core/raise_error.h"

#include <iostream>

// Read by load_datafile and missing(): true turns failures into raise_error, false turns them into
// a true result or a NULL.
bool datafile_errors_are_fatal = true;

namespace {
const int PATH_SIZE = 2048;
}  // namespace

char *resolve_data_path(char *out, const char *name)
{
    char program_path[PATH_SIZE];
    char candidate[PATH_SIZE];
    get_executable_name(program_path, PATH_SIZE);
    replace_filename(candidate, program_path, name, PATH_SIZE);

    const char *result = name;
    if (exists(name)) {
        result = name;
    } else if (exists(candidate)) {
        result = candidate;
    } else {
        char program_folder[PATH_SIZE];
        replace_filename(program_folder, program_path, "", PATH_SIZE);
        // Only a return of 0 means candidate holds a found path; otherwise `name` is used as it
        // stands.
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
    // NULL here covers a file that could not be found, that failed the check, or that the library
    // could not load.
    datafile = load_checked_datafile(path);
    if (!datafile) {
        if (datafile_errors_are_fatal)
            raise_error("FATAL ERROR\nCWDatafile::load_datafile(\"%s\") failed\nFile not found or can't be loaded",
                        file);
        // True means failure, false means success.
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
    // Walks entries up to DAT_END. When names repeat, the last entry with that name wins.
    for (DATAFILE *entry = datafile; entry->type != DAT_END; entry++)
        name_index[get_datafile_property(entry, DAT_NAME)] = entry;
}

DATAFILE *CWDatafile::get_resource(const std::string &name)
{
    auto found = name_index.find(name);
    return found != name_index.end() ? found->second : missing(name);
}

DATAFILE *CWDatafile::get_resource(const std::string &name, int kind)
{
    auto found = name_index.find(name);
    // A name that is present but has the wrong type goes to missing() just as an absent name does.
    return found != name_index.end() && found->second->type == kind ? found->second : missing(name);
}

DATAFILE *CWDatafile::get_resource(const char *name)
{
    return get_resource(std::string(name));
}

void *CWDatafile::get_resource_dat(const std::string &name)
{
    DATAFILE *entry = get_resource(name);
    return entry ? entry->dat : NULL;
}

void *CWDatafile::get_resource_dat(const char *name)
{
    return get_resource_dat(std::string(name));
}

void *CWDatafile::get_resource_dat(const std::string &name, int kind)
{
    DATAFILE *entry = get_resource(name, kind);
    return entry ? entry->dat : NULL;
}

DATAFILE *CWDatafile::missing(const std::string &name)
{
    if (datafile_errors_are_fatal)
        raise_error("FATAL ERROR!\nCWDatafile::get_resource(\"%s\")\nCan't find resource.", name.c_str());
    // Reached only with the switch off.
    return NULL;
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
