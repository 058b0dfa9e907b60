// The campaign reader, on a campaign file as the game opens it from levels/:
// a datafile whose objects 1_MAP, 2_MAP, ... are the levels.
#include "fuzz_support.h"

#include "game/campaign_levels.h"
#include "game/tile_map.h"

namespace {

// Reads every level of the campaign at `path` as playing it does: level n is
// looked for first and read only when it is there; a level that cannot be
// read ends the campaign.
void read_campaign(const char *path, CTileMap &map)
{
    for (int n = 1;; n++) {
        char name[4096];
        if (!campaign_level_name(name, sizeof name, path, n) || !campaign_level_exists(name) || map.load_map(name))
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("campaign.fmp");
    static CTileMap *map = new CTileMap();

    write_input(path, data, size);
    read_campaign(path.c_str(), *map);
    return 0;
}
