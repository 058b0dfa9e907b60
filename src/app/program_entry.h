#pragma once

// The frame around the whole game: command line, library start-up, graphics
// mode, the application object and the shut-down.

struct CommandLineSettings {
    bool start_in_editor = false;
    bool sound = true;
    int requested_depth = -1;  // none asked
    int gfx_driver;            // GFX_AUTODETECT_FULLSCREEN unless a window is asked for
    bool trace = false;

    CommandLineSettings();
};

// Reads every argument after the program's name. "-bpp8" is fatal the moment it
// is reached; arguments that match no option are ignored.
CommandLineSettings parse_command_line(int argc, char **argv);

// The requested depth, else the desktop's when it tells one that is not 8,
// else 16.
int choose_color_depth(int requested_depth, int desktop_depth);

// Sets one 640 x 480 mode at a depth; 0 on success, like set_gfx_mode.
typedef int (*GfxModeTry)(int driver, int depth);

// Tries the first depth, then 16, 15, 32 and 24. Returns the depth that
// worked; when all five fail the program ends with the graphics-mode message.
int set_graphics_mode_with_fallbacks(int driver, int first_depth, GfxModeTry try_mode);

int run_program(int argc, char **argv);
