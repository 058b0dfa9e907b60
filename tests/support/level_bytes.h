#pragma once

#include <string>

// A level file as the game writes it: magic, start cell, time, both layers
// column by column, background 1 and music 0, filler up to the fixed size.
class LevelBytes {
public:
    LevelBytes(int start_x, int start_y, int minutes, int seconds) : bytes(132000, '\x40')
    {
        bytes.replace(0, 6, "666MAP");
        bytes[6] = (char)start_x;
        bytes[7] = (char)start_y;
        bytes[8] = (char)minutes;
        bytes[9] = (char)seconds;
        for (int i = 0; i < 2 * 65536; i++)
            bytes[10 + i] = 0;
        bytes[131082] = 1;
        bytes[131083] = 0;
    }
    void set(int x, int y, int layer, int tile) { bytes[10 + layer * 65536 + 256 * x + y] = (char)tile; }
    std::string bytes;
};
