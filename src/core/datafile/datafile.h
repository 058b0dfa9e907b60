#pragma once

#include <allegro.h>

#include <map>
#include <string>

// While on (always, in this program), a datafile that cannot be loaded and a
// lookup of a missing object end the program with a fatal message.
extern bool datafile_errors_are_fatal;

// Writes into `out` (at least 2048 bytes) the path under which the data file
// `name` is found: the current directory, the program's folder, the library's
// resource search, else the name unchanged. Returns `out`.
char *resolve_data_path(char *out, const char *name);

// Owns one loaded datafile and finds its top-level objects by name.
class CWDatafile {
public:
    CWDatafile();
    explicit CWDatafile(const char *file);
    ~CWDatafile();

    CWDatafile(const CWDatafile &) = delete;
    CWDatafile &operator=(const CWDatafile &) = delete;

    // True on failure (with the fatal switch off; with it on, failure is fatal).
    bool load_datafile(const char *file);
    void unload_all();
    void build_name_index();

    DATAFILE *get_resource(const std::string &name);
    DATAFILE *get_resource(const char *name);
    void *get_resource_dat(const std::string &name);
    void *get_resource_dat(const char *name);
    // The same for an object that must be of one kind (DAT_BITMAP, DAT_FONT,
    // DAT_SAMPLE, DAT_DATA, ...): one of another kind counts as missing, so a
    // damaged file never hands out, say, a text to be drawn as a picture.
    DATAFILE *get_resource(const std::string &name, int kind);
    void *get_resource_dat(const std::string &name, int kind);

    DATAFILE *get_datafile();
    void dump_debug_datafile_data();

private:
    // The failure for a name that is not there: fatal while the switch is on.
    DATAFILE *missing(const std::string &name);

    DATAFILE *datafile;
    std::map<std::string, DATAFILE *> name_index;
};
