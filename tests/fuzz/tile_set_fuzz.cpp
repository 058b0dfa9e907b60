// The tile set's text, read into the tile types with the shipped tile set's
// pictures and sounds to look the names up in.
#include "fuzz_support.h"

#include "game/tile_map.h"

namespace {

// Reads the tile set's text into `types` as loading the tile set does, with
// the text as the library's configuration only while it is read.
void read_tile_set_text(const char *text, int size, CTileType *types, CWDatafile &tile_set)
{
    push_config_state();
    set_config_data(text, size);
    for (int n = 1; n < CTileMap::TILE_TYPES; n++)
        types[n].load_from_config(n, &tile_set);
    pop_config_state();
}

CWDatafile &shipped_tile_set()
{
    static CWDatafile *tile_set = nullptr;
    if (!tile_set) {
        tile_set = new CWDatafile();
        if (tile_set->load_datafile(ROLVI_GAME_DIR "/tileset.dat")) {
            fprintf(stderr, "rolvi fuzz: %s/tileset.dat cannot be loaded\n", ROLVI_GAME_DIR);
            abort();
        }
    }
    return *tile_set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static CTileType *types = new CTileType[CTileMap::TILE_TYPES];

    read_tile_set_text(reinterpret_cast<const char *>(data), (int)size, types, shipped_tile_set());
    return 0;
}
