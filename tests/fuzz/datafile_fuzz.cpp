// The datafile wrapper, on a file in place of one of the game's datafiles:
// loaded and unloaded again, as the game does with each of them.
#include "fuzz_support.h"

#include "core/datafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("data.dat");

    write_input(path, data, size);
    CWDatafile datafile;
    datafile.load_datafile(path.c_str());
    datafile.unload_all();
    return 0;
}
