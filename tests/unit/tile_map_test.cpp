/*
 * Unit tests for CTileMap's level handling: a grid of 256 by 256 cells in two layers, its
 * bounds-checked cell accessors, saving and loading the binary level file, and the countdown
 * clock. level_bytes and cell_offset lay out level bytes by hand the way the tests expect the
 * format to be: a ten-byte header, two 65536-byte layers, a background byte and a music byte, then
 * filler up to 132000 bytes. Each test gets a fresh temporary folder and map. fill_with_marks runs
 * before loads, so any field a load leaves untouched keeps a value no file byte can give. The save
 * tests also require that a save replaces the named file only once the write has succeeded,
 * leaving no other file behind.
 */
#include "game/tile_map.h"

#include "support/datafile_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Six bytes of magic followed by start_x, start_y, minutes and seconds, one byte each at offsets 6
// to 9.
const int HEADER = 10;
// One byte per cell: 256 times 256.
const int LAYER_BYTES = 65536;
// The background byte sits at GRID_END and the music byte one after it.
const int GRID_END = HEADER + 2 * LAYER_BYTES;  // 131082

// The bytes of a level file as the format lays them out.
std::string level_bytes(int size, unsigned char fill = 0)
{
    // std::min keeps short sizes from writing past the string, so a 3-byte file holds only the
    // first three magic bytes.
    std::string bytes(size, char(fill));
    memcpy(&bytes[0], "666MAP", std::min(size, 6));
    return bytes;
}

// Layer first, then x, then y: cell (1,2) of layer 0 is at 10 + 256 + 2 = 268, and (255,0) of
// layer 1 is at 10 + 65536 + 65280 = 130826.
int cell_offset(int layer, int x, int y)
{
    return HEADER + layer * LAYER_BYTES + 256 * x + y;
}

// Counts every entry except "." and "..", so tests can check that a save left only the level
// itself in the folder.
int files_in(const std::string &dir)
{
    DIR *folder = opendir(dir.c_str());
    int entries = 0;
    while (dirent *entry = readdir(folder))
        entries += strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
    closedir(folder);
    return entries;
}

class TileMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_allegro();
        dir = make_temp_dir();
        map = std::make_unique<CTileMap>();
    }

    std::string path(const std::string &name) { return dir + "/" + name; }

    // Gives every field a value a level file could not have produced.
    void fill_with_marks(CTileMap &m)
    {
        // 300 and 301 cannot come from a file byte, so a cell still holding them was not written
        // by a load.
        for (int x = 0; x < 256; x++)
            for (int y = 0; y < 256; y++)
                for (int layer = 0; layer < 2; layer++)
                    m.grid[x][y][layer] = 300 + layer;
        // 999 is likewise beyond a byte, so it marks header and trailer fields that a load left
        // alone.
        m.start_x = m.start_y = m.time_minutes = m.time_seconds = 999;
        m.background = m.music = 999;
        m.indispensable_left = 7;
        m.tick_countdown = 12;
    }

    std::string dir;
    std::unique_ptr<CTileMap> map;
};

// clear_map must reset the level's own fields but leave ticks_per_second and the tile types as
// they were.
TEST_F(TileMapTest, ConstructionAndClearGiveAnEmptyLevel)
{
    EXPECT_EQ(map->ticks_per_second, 30);
    EXPECT_EQ(map->tile_set.get_datafile(), nullptr);

    fill_with_marks(*map);
    map->ticks_per_second = 5;
    map->tile_types[3].solid = true;
    map->clear_map();
    // The same values a new map starts with, but the tick reload stays.
    EXPECT_EQ(map->start_x, 128);
    EXPECT_EQ(map->start_y, 128);
    EXPECT_EQ(map->time_minutes, 60);
    EXPECT_EQ(map->time_seconds, 0);
    EXPECT_EQ(map->background, 0);
    EXPECT_EQ(map->music, 0);
    EXPECT_EQ(map->indispensable_left, 0);
    EXPECT_EQ(map->tick_countdown, -1);
    EXPECT_EQ(map->ticks_per_second, 5);
    EXPECT_TRUE(map->tile_types[3].solid);
    // An ASSERT stops at the first bad cell instead of reporting thousands of failures.
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
            ASSERT_TRUE(map->grid[x][y][0] == 0 && map->grid[x][y][1] == 0) << x << "," << y;
}

// Valid cells have x and y in 0..255 and layer 0 or 1; outside that, get_tile gives -1,
// is_passable gives false and set_tile does nothing.
TEST_F(TileMapTest, CellAccessOutsideTheMapIsRefused)
{
    map->tile_types[9].solid = true;
    map->set_tile(255, 255, 1, 9);
    map->set_tile(0, 0, 0, 4);
    EXPECT_EQ(map->get_tile(255, 255, 1), 9);
    EXPECT_EQ(map->get_tile(0, 0, 0), 4);
    // Tile 9 was marked solid, so its cell is impassable; (1,1,0) holds 0, a type that is not
    // solid.
    EXPECT_FALSE(map->is_passable(255, 255, 1));
    EXPECT_TRUE(map->is_passable(0, 0, 0));
    EXPECT_TRUE(map->is_passable(1, 1, 0));

    struct Cell {
        int x, y, layer;
    };
    // Each cell is one step past an edge in a single coordinate, on both the low and the high
    // side.
    for (Cell c : {Cell{-1, 0, 0}, Cell{256, 0, 0}, Cell{0, -1, 0}, Cell{0, 256, 0}, Cell{0, 0, -1},
                   Cell{0, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.layer);
        EXPECT_EQ(map->get_tile(c.x, c.y, c.layer), -1);
        EXPECT_FALSE(map->is_passable(c.x, c.y, c.layer));
        map->set_tile(c.x, c.y, c.layer, 9);
    }
    // None of the refused writes landed in a neighbouring cell.
    EXPECT_EQ(map->get_tile(0, 0, 1), 0);
    EXPECT_EQ(map->get_tile(1, 0, 0), 0);
    EXPECT_EQ(map->get_tile(255, 255, 0), 0);
    EXPECT_EQ(map->get_tile(0, 255, 0), 0);
}

TEST_F(TileMapTest, SavedFileHasTheFormatsLayoutAndFiller)
{
    map->start_x = 3;
    map->start_y = 250;
    map->time_minutes = 2;
    map->time_seconds = 45;
    map->grid[1][2][0] = 17;
    map->grid[255][0][1] = 200;
    map->background = 4;
    map->music = 300;  // only the low 8 bits are kept
    ASSERT_FALSE(map->save_map(path("a.map").c_str()));

    std::string bytes = read_file(path("a.map"));
    // The file always has 132000 bytes, whatever the map holds.
    ASSERT_EQ(bytes.size(), 132000u);
    EXPECT_EQ(bytes.substr(0, 6), "666MAP");
    EXPECT_EQ((unsigned char)bytes[6], 3);
    EXPECT_EQ((unsigned char)bytes[7], 250);
    EXPECT_EQ((unsigned char)bytes[8], 2);
    EXPECT_EQ((unsigned char)bytes[9], 45);
    EXPECT_EQ((unsigned char)bytes[cell_offset(0, 1, 2)], 17);
    EXPECT_EQ((unsigned char)bytes[cell_offset(1, 255, 0)], 200);
    EXPECT_EQ((unsigned char)bytes[GRID_END], 4);
    EXPECT_EQ((unsigned char)bytes[GRID_END + 1], 300 & 0xFF);
    // Only the range 64 to 191 is required of the filler, not any exact byte.
    for (size_t i = GRID_END + 2; i < bytes.size(); i++) {
        unsigned char filler = bytes[i];
        ASSERT_TRUE(filler >= 64 && filler <= 191) << "byte " << i << " is " << int(filler);
    }
    // No scratch file is left beside the level.
    EXPECT_EQ(files_in(dir), 1);
}

TEST_F(TileMapTest, SaveAndLoadRoundTrip)
{
    // A varied byte per cell: (1,2) of layer 0 gets 7 + 26 = 33, and adding 101 for layer 1 makes
    // the two layers differ.
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
            for (int layer = 0; layer < 2; layer++)
                map->grid[x][y][layer] = (x * 7 + y * 13 + layer * 101) % 256;
    map->start_x = 255;
    map->start_y = 0;
    map->time_minutes = 99;
    map->time_seconds = 59;
    map->background = 255;
    map->music = 12;
    ASSERT_FALSE(map->save_map(path("r.map").c_str()));

    CTileMap loaded;
    loaded.tick_countdown = 17;
    ASSERT_FALSE(loaded.load_map(path("r.map").c_str()));
    EXPECT_EQ(memcmp(loaded.grid, map->grid, sizeof map->grid), 0);
    EXPECT_EQ(loaded.start_x, 255);
    EXPECT_EQ(loaded.start_y, 0);
    EXPECT_EQ(loaded.time_minutes, 99);
    EXPECT_EQ(loaded.time_seconds, 59);
    EXPECT_EQ(loaded.background, 255);
    EXPECT_EQ(loaded.music, 12);
    EXPECT_EQ(loaded.tick_countdown, 17);  // the clock's countdown is not the level's

    // A start cell beyond a byte comes back as its low 8 bits.
    map->start_x = 256;
    ASSERT_FALSE(map->save_map(path("r.map").c_str()));
    ASSERT_FALSE(loaded.load_map(path("r.map").c_str()));
    // 256 & 0xFF is 0.
    EXPECT_EQ(loaded.start_x, 0);
}

TEST_F(TileMapTest, WrongMagicFailsAndChangesOnlyTheIndispensableCount)
{
    // Each of the six magic bytes is spoiled in turn, and each spoiled file must be refused on its
    // own.
    for (int position = 0; position < 6; position++) {
        SCOPED_TRACE(position);
        std::string bytes = level_bytes(132000, 1);
        bytes[position] = 'X';
        write_file(path("bad.map"), bytes);

        fill_with_marks(*map);
        // A second marked map gives the grid to compare against, since the load must leave the
        // grid exactly as fill_with_marks set it.
        auto before = std::make_unique<CTileMap>();
        fill_with_marks(*before);

        EXPECT_TRUE(map->load_map(path("bad.map").c_str()));
        // A failed load still resets the count from 7 to 0.
        EXPECT_EQ(map->indispensable_left, 0);
        EXPECT_EQ(memcmp(map->grid, before->grid, sizeof map->grid), 0);
        EXPECT_EQ(map->start_x, 999);
        EXPECT_EQ(map->start_y, 999);
        EXPECT_EQ(map->time_minutes, 999);
        EXPECT_EQ(map->time_seconds, 999);
        EXPECT_EQ(map->background, 999);
        EXPECT_EQ(map->music, 999);
    }
}

TEST_F(TileMapTest, MissingOrEmptyFileFails)
{
    fill_with_marks(*map);
    EXPECT_TRUE(map->load_map(path("none.map").c_str()));
    EXPECT_EQ(map->indispensable_left, 0);
    EXPECT_EQ(map->start_x, 999);

    // Even a 10-byte file, which holds a whole header, is refused because it has no grid.
    for (int size : {0, 3, 6, 10}) {
        SCOPED_TRACE(size);
        write_file(path("short.map"), level_bytes(size, 5));
        EXPECT_TRUE(map->load_map(path("short.map").c_str()));
        EXPECT_EQ(map->grid[0][0][0], 300);
    }
}

TEST_F(TileMapTest, FileEndingInsideTheGridKeepsWhatWasRead)
{
    std::string bytes = level_bytes(1000);
    bytes[6] = 10;
    bytes[7] = 20;
    bytes[8] = 3;
    bytes[9] = 30;
    // 1 + i % 200 lies in 1..200, never 0 or 300, so every cell that was read can be told apart:
    // offset 268 gives 69.
    for (int i = HEADER; i < 1000; i++)
        bytes[i] = char(1 + i % 200);
    write_file(path("cut.map"), bytes);
    fill_with_marks(*map);

    EXPECT_TRUE(map->load_map(path("cut.map").c_str()));

    EXPECT_EQ(map->start_x, 10);
    EXPECT_EQ(map->start_y, 20);
    EXPECT_EQ(map->time_minutes, 3);
    EXPECT_EQ(map->time_seconds, 30);
    int read_cells = 0;
    for (int x = 0; x < 256; x++) {
        for (int y = 0; y < 256; y++) {
            int offset = cell_offset(0, x, y);
            if (offset < 1000) {
                ASSERT_EQ(map->grid[x][y][0], 1 + offset % 200) << x << "," << y;
                read_cells++;
            } else {
                ASSERT_EQ(map->grid[x][y][0], 300) << x << "," << y;
            }
            ASSERT_EQ(map->grid[x][y][1], 301);
        }
    }
    // Offsets 10 through 999 are 990 cells, all in layer 0.
    EXPECT_EQ(read_cells, 990);
    // (3,221) sits at 10 + 768 + 221 = 999, the last byte present; (3,222) would be at 1000.
    EXPECT_EQ(map->grid[3][221][0], 1 + cell_offset(0, 3, 221) % 200);
    EXPECT_EQ(map->grid[3][222][0], 300);
    EXPECT_EQ(map->background, 999);
}

TEST_F(TileMapTest, FileSizesAroundTheEndOfTheGrid)
{
    struct Case {
        int size;
        int background;
        int music;
        bool fails;
    };
    const Case cases[] = {
        {GRID_END - 1, 999, 999, true},  // one cell short
        {GRID_END, -1, -1, false},       // both grids, nothing after
        {GRID_END + 1, 7, -1, false},
        {132000, 7, 8, false},
        {140000, 7, 8, false},           // extra bytes are ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::string bytes = level_bytes(c.size, 2);
        if (c.size > GRID_END)
            bytes[GRID_END] = 7;
        if (c.size > GRID_END + 1)
            bytes[GRID_END + 1] = 8;
        write_file(path("sized.map"), bytes);
        fill_with_marks(*map);

        EXPECT_EQ(map->load_map(path("sized.map").c_str()), c.fails);
        EXPECT_EQ(map->background, c.background);
        EXPECT_EQ(map->music, c.music);
        // Cell (255,254) of layer 1 is at offset 131080, inside every case's file, even the one
        // that fails.
        EXPECT_EQ(map->grid[255][254][1], 2);
    }
}

// Only layer-1 cells of an indispensable type count: (1,1), (255,255) and (2,3) make 3, while the
// layer-0 cells and the prize type 7 are left out.
TEST_F(TileMapTest, IndispensablesAreCountedOnLayerOneOnly)
{
    map->tile_types[5].indispensable = true;
    map->tile_types[6].indispensable = true;
    map->tile_types[7].is_a_prize = true;
    map->grid[0][0][0] = 5;
    map->grid[10][10][0] = 6;
    map->grid[1][1][1] = 5;
    map->grid[255][255][1] = 5;
    map->grid[2][3][1] = 6;
    map->grid[4][4][1] = 7;
    ASSERT_FALSE(map->save_map(path("keys.map").c_str()));

    map->indispensable_left = 0;
    ASSERT_FALSE(map->load_map(path("keys.map").c_str()));
    EXPECT_EQ(map->indispensable_left, 3);
    // Loading again counts afresh.
    ASSERT_FALSE(map->load_map(path("keys.map").c_str()));
    EXPECT_EQ(map->indispensable_left, 3);
}

TEST_F(TileMapTest, LevelInsideACampaignDatafileLoads)
{
    map->grid[9][8][0] = 33;
    map->time_minutes = 4;
    map->background = 2;
    ASSERT_FALSE(map->save_map(path("1.map").c_str()));
    std::string campaign = path("camp.fmp");
    ASSERT_TRUE(add_to_datafile(campaign, {path("1.map")}, "DATA"));

    CTileMap loaded;
    // The part after '#' names an object inside the datafile; the level was packed from 1.map and
    // is looked up as 1_MAP.
    ASSERT_FALSE(loaded.load_map((campaign + "#1_MAP").c_str()));
    EXPECT_EQ(loaded.grid[9][8][0], 33);
    EXPECT_EQ(loaded.time_minutes, 4);
    EXPECT_EQ(loaded.background, 2);
    // A campaign with no object of that name fails the load.
    EXPECT_TRUE(loaded.load_map((campaign + "#2_MAP").c_str()));

    // A level cut off in its campaign is never opened.
    std::string damaged = path("damaged.fmp");
    std::string bytes = read_file(campaign);
    write_file(damaged, bytes.substr(0, bytes.size() / 2));
    EXPECT_TRUE(loaded.load_map((damaged + "#1_MAP").c_str()));
    // A prepared damaged campaign from the test support must also fail rather than load.
    EXPECT_TRUE(loaded.load_map((damaged_file("fmp_segv_min.fmp") + "#1_MAP").c_str()));
}

TEST_F(TileMapTest, SaveThatCannotOpenReportsFailure)
{
    // The save fails and creates none of the missing folders.
    EXPECT_TRUE(map->save_map(path("no/such/folder/a.map").c_str()));
    EXPECT_FALSE(file_exists(path("no")));
}

TEST_F(TileMapTest, SaveThatFailsToWriteReportsFailureAndKeepsTheOldFile)
{
    write_file(path("old.map"), "the old level");

    // A file size limit makes the disk "full" after a few bytes.
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    // 1000 bytes is far below the 132000 a level needs, so the write fails partway through.
    small.rlim_cur = 1000;
    // With SIGXFSZ ignored, going past the limit gives a write error instead of ending the test
    // process.
    sighandler_t previous_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = map->save_map(path("old.map").c_str());
    // The old limit and handler come back before any expectation, so a failure here does not limit
    // later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_handler);

    EXPECT_TRUE(failed);
    EXPECT_EQ(read_file(path("old.map")), "the old level");
    EXPECT_EQ(files_in(dir), 1) << "the unfinished level was left behind";
}

TEST_F(TileMapTest, SaveUnderTheLongestNameTheFolderAllows)
{
    // With the ".map" suffix the name is 254 bytes, so a save that lengthens the name for a
    // scratch file would run past a 255-byte name limit.
    std::string name = path(std::string(250, 'n') + ".map");
    write_file(name, "old");
    ASSERT_FALSE(map->save_map(name.c_str()));
    EXPECT_EQ(read_file(name).size(), 132000u);
    EXPECT_EQ(files_in(dir), 1);
}

TEST_F(TileMapTest, ReplacedLevelKeepsItsPermissions)
{
    write_file(path("mine.map"), "old");
    ASSERT_EQ(chmod(path("mine.map").c_str(), 0640), 0);
    ASSERT_FALSE(map->save_map(path("mine.map").c_str()));
    struct stat info;
    ASSERT_EQ(stat(path("mine.map").c_str(), &info), 0);
    // A 0640 file must still be 0640 after it is replaced.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(TileMapTest, SaveIntoAFullDeviceReportsFailure)
{
    // Writes to /dev/full fail for lack of space, so the save must report failure.
    EXPECT_TRUE(map->save_map("/dev/full"));
}

TEST_F(TileMapTest, SaveThroughALinkReplacesTheLevelItPointsTo)
{
    write_file(path("real.map"), "old");
    ASSERT_EQ(symlink("real.map", path("link.map").c_str()), 0);
    ASSERT_FALSE(map->save_map(path("link.map").c_str()));
    // readlink adds no terminator, so the zeroed buffer and the size minus one keep the result a C
    // string.
    char target[64] = {};
    ASSERT_GT(readlink(path("link.map").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.map");
    // The link itself stays a link, and only the file it points to gets the new level.
    EXPECT_EQ(read_file(path("real.map")).size(), 132000u);
}

struct ClockStep {
    // A running total of update_time calls since the start, not the number of calls in this step.
    int calls;
    int minutes;
    int seconds;
};

// Sets the clock, then calls update_time until each step's total is reached and checks the time
// there; steps must come in rising order of calls.
void expect_clock(CTileMap &map, int minutes, int seconds, int countdown, std::initializer_list<ClockStep> steps)
{
    map.time_minutes = minutes;
    map.time_seconds = seconds;
    map.tick_countdown = countdown;
    int done = 0;
    for (const ClockStep &step : steps) {
        while (done < step.calls) {
            map.update_time();
            done++;
        }
        EXPECT_EQ(map.time_minutes, step.minutes) << "after " << step.calls << " calls";
        EXPECT_EQ(map.time_seconds, step.seconds) << "after " << step.calls << " calls";
    }
}

TEST_F(TileMapTest, ClockCountsDownOneSecondEvery31Ticks)
{
    ASSERT_EQ(map->ticks_per_second, 30);
    {
        SCOPED_TRACE("from 1:00, countdown -1");
        // From -1, the first call takes a second and reloads the countdown to 30; calls 2 to 31
        // count it down, and call 32 takes the next second, one every 31 calls.
        expect_clock(*map, 1, 0, -1, {{1, 0, 59}, {2, 0, 59}, {31, 0, 59}, {32, 0, 58}, {63, 0, 57}});
    }
    {
        SCOPED_TRACE("borrowing a minute");
        expect_clock(*map, 2, 0, 0, {{1, 1, 59}});
    }
    {
        SCOPED_TRACE("the last second");
        expect_clock(*map, 0, 1, 0, {{1, 0, 0}});
    }
    {
        SCOPED_TRACE("0:00 stays");
        expect_clock(*map, 0, 0, 0, {{1, 0, 0}, {100, 0, 0}, {1000, 0, 0}});
        // At 0:00 the countdown still never goes below 0.
        EXPECT_GE(map->tick_countdown, 0);
    }
    {
        SCOPED_TRACE("a countdown left from before");
        // Three calls count 3 down to 0, and the fourth takes the second.
        expect_clock(*map, 5, 0, 3, {{3, 5, 0}, {4, 4, 59}});
    }
}

}  // namespace
