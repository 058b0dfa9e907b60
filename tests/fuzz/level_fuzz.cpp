// The level reader, on a level file as the game opens it from levels/.
#include "fuzz_support.h"

#include "game/tile_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("level.map");
    static CTileMap *map = new CTileMap();

    write_input(path, data, size);
    map->load_map(path.c_str());
    return 0;
}
