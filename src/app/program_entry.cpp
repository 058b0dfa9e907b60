/*
 * Runs the game from start to end. The command line is parsed into settings; the library, its
 * timer, its input and the optional sound are started; a 640 x 480 mode is set at a chosen depth
 * with fallbacks; and the software 3D scene is created. The application object then runs the
 * editor or the menu, after which the closing text is shown and the scene destroyed. Failures of
 * the library, timer, keyboard, graphics mode and scene are reported through raise_error. Tracing
 * stays off unless -trace is given.
 */
#include "app/program_entry.h"

#include "app/main.h"
#include "core/intro_screens.h"
#include "core/raise_error.h"
#include "core/screen_utils.h"
#include "core/trace_log.h"

#include <allegro.h>

#include <csignal>
#include <ctime>

namespace {

const int SCREEN_WIDTH = 640;
const int SCREEN_HEIGHT = 480;
const int SCENE_EDGES = 4800;
const int SCENE_POLYGONS = 2000;

// Tried in this order after the chosen depth fails; 16 comes first because it is the depth used
// when neither the command line nor the desktop names one.
const int FALLBACK_DEPTHS[] = {16, 15, 32, 24};

int try_library_mode(int driver, int depth)
{
    set_color_depth(depth);
    return set_gfx_mode(driver, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
}

void start_sound(CTraceLog &trace)
{
    // Eight digital voices and no MIDI ones; like the per-voice volume, this is set before
    // install_sound because the library reads both when sound starts.
    reserve_voices(8, 0);
    set_volume_per_voice(2);
    trace.add("\tInstall sound");
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) == 0)
        trace.add("\t\tSound system OK!\n");
    else
        trace.add("\t\tSound system FAILED! : %s", allegro_error);
    set_volume(255, -1);
}

void start_library_services(const CommandLineSettings &settings, CTraceLog &trace)
{
    // Timer and keyboard are required, while the results of the mouse and joystick calls are not
    // checked, so the game starts without them.
    if (install_timer() != 0)
        raise_error("main() : can't install timer driver");
    trace.add("\tTimer installed");

    if (install_keyboard() != 0)
        raise_error("main() : can't install keyboard driver");
    install_mouse();
    install_joystick(JOY_TYPE_AUTODETECT);
    trace.add("\tInput devices installed");

    if (settings.sound)
        start_sound(trace);
}

}  // namespace

CommandLineSettings::CommandLineSettings() : gfx_driver(GFX_AUTODETECT_FULLSCREEN) {}

CommandLineSettings parse_command_line(int argc, char **argv)
{
    CommandLineSettings settings;
    // Each argument is compared with every option, case ignored, so a later one wins: "-bpp32
    // -bpp16" gives 16, and -w and -wn both ask for a window.
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (ustricmp(arg, "-trace") == 0)
            settings.trace = true;
        if (ustricmp(arg, "-wn") == 0)
            settings.gfx_driver = GFX_AUTODETECT_WINDOWED;
        if (ustricmp(arg, "-nosound") == 0)
            settings.sound = false;
        if (ustricmp(arg, "-w") == 0)
            settings.gfx_driver = GFX_AUTODETECT_WINDOWED;
        if (ustricmp(arg, "-bpp16") == 0)
            settings.requested_depth = 16;
        if (ustricmp(arg, "-bpp15") == 0)
            settings.requested_depth = 15;
        if (ustricmp(arg, "-bpp32") == 0)
            settings.requested_depth = 32;
        if (ustricmp(arg, "-bpp24") == 0)
            settings.requested_depth = 24;
        if (ustricmp(arg, "-bpp8") == 0)
            raise_error("main() : Sorry, this program don't support 8 bpp displays.\n"
                        "This program needs a true color display at %3d x %3d resolution.\n"
                        "Tip: Try removing the -bpp8 switch from the command line invocation.",
                        SCREEN_WIDTH, SCREEN_HEIGHT);
        if (ustricmp(arg, "-mapeditor") == 0)
            settings.start_in_editor = true;
    }
    return settings;
}

int choose_color_depth(int requested_depth, int desktop_depth)
{
    int depth = requested_depth;
    // A desktop depth of 0 or 8 is passed over. With no request (-1) and a 32-bit desktop the
    // result is 32, with an 8-bit desktop it is 16, and a request of 24 stays 24.
    if (desktop_depth != 0 && desktop_depth != 8 && depth < 8)
        depth = desktop_depth;
    if (depth < 8)
        depth = 16;
    return depth;
}

int set_graphics_mode_with_fallbacks(int driver, int first_depth, GfxModeTry try_mode)
{
    if (try_mode(driver, first_depth) == 0)
        return first_depth;
    for (int depth : FALLBACK_DEPTHS) {
        if (try_mode(driver, depth) == 0)
            return depth;
    }
    raise_error("main() : I can't set the graphics mode (%3d x %3d @ %2d bpp)\n"
                "I also tried with 16 bpp, 15 bpp, 32 bpp and 24 bpp\n",
                SCREEN_WIDTH, SCREEN_HEIGHT, first_depth);
}

int run_program(int argc, char **argv)
{
    CTraceLog trace;
    // Tracing is off until the command line has been read, so nothing is logged before -trace is
    // seen.
    trace_disabled = true;
    // Under a file size limit a write that would pass it fails, and the
    // player is told, instead of the game being killed in the middle of a save.
    signal(SIGXFSZ, SIG_IGN);

    // Without a display the library cannot start at all; say so instead of
    // crashing in the first call that needs it. The library leaves its own
    // reason empty when no X display could be opened.
    if (allegro_init() != 0)
        raise_error("main() : can't start the Allegro library\n%s",
                    allegro_error[0] ? allegro_error : "No X display could be opened: is DISPLAY set?");

    CommandLineSettings settings = parse_command_line(argc, argv);
    if (settings.trace)
        trace_disabled = false;
    set_window_title("Rolvi");
    trace.add("\n--------------------------------------------------------\nmain() started\n");

    int depth = choose_color_depth(settings.requested_depth, desktop_color_depth());
    srand(time(NULL));
    start_library_services(settings, trace);

    trace.add("\tTrying to run in %3dx%3d@%2d bpp", SCREEN_WIDTH, SCREEN_HEIGHT, depth);
    set_graphics_mode_with_fallbacks(settings.gfx_driver, depth, try_library_mode);
    // This is set after the mode, so bitmaps loaded from now on are converted to the screen's
    // depth with their transparent pixels kept.
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);

    trace.add("Starts 3D software rendered scene -> create_scene()");
    // Room for 4800 edges and 2000 polygons of the software renderer, kept for the whole run and
    // freed by destroy_scene at the end.
    if (create_scene(SCENE_EDGES, SCENE_POLYGONS) != 0)
        raise_error("main() : can't create the 3D scene (%d edges, %d polygons)", SCENE_EDGES, SCENE_POLYGONS);
    trace.add("-- Allegro start up code done --\n\nStarting CMain class");

    show_maker_logo();
    show_loading_line();

    // The application is deleted before the closing text and destroy_scene, so its destructor runs
    // while the scene and the screen still exist.
    CMain *application = new CMain;
    application->start(settings.start_in_editor);
    delete application;

    show_closing_text();
    trace.add("\nmain() finished");
    trace.add("Stops 3D software rendered scene -> destroy_scene()");
    destroy_scene();
    return 0;
}
