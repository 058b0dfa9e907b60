// The tile set's text, read into the tile types with the shipped tile set's
// pictures and sounds to look the names up in.
#include "fuzz_support.h"

#include "game/tile_map.h"

#include <cstdio>
#include <cstdlib>

namespace {

CTileMap &map_with_shipped_tile_set()
{
    static CTileMap *map = nullptr;
    if (!map) {
        map = new CTileMap();
        if (map->load_tile_set(ROLVI_GAME_DIR "/tileset.dat")) {
            fprintf(stderr, "rolvi fuzz: %s/tileset.dat cannot be loaded\n", ROLVI_GAME_DIR);
            abort();
        }
    }
    return *map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    map_with_shipped_tile_set().read_tile_types(reinterpret_cast<const char *>(data), (int)size);
    return 0;
}
