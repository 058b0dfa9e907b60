#include "support/x_keys.h"

#include "support/key_waits.h"
#include "support/test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A window may close between finding it and typing into it; that is no reason
// to end the test program, which Xlib's own handler would do.
int ignore_x_errors(Display *, XErrorEvent *)
{
    return 0;
}

Window find_window(Display *display, Window window, const std::string &title)
{
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        bool match = title == name;
        XFree(name);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; i++)
            found = find_window(display, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

// The window, or else the first window inside it, that some client reads keys from.
Window key_window(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && (attributes.all_event_masks & KeyPressMask))
        return window;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; i++)
            found = key_window(display, children[i]);
        if (children)
            XFree(children);
    }
    return found;
}

void send_key_event(Display *display, Window window, int type, unsigned int keycode)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    XSendEvent(display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
}

}  // namespace

PrivateDisplay::PrivateDisplay()
{
    // The server picks a free display number itself and writes it to the pipe
    // once it accepts connections, so tests side by side never share or steal
    // a display.
    int number_pipe[2];
    if (pipe(number_pipe) != 0)
        return;
    pid_t pid = fork();
    if (pid == 0) {
        close(number_pipe[0]);
        std::string fd = std::to_string(number_pipe[1]);
        // Without -noreset the server would refuse connections for a moment
        // whenever its last client left.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(number_pipe[1]);
    if (pid < 0) {
        close(number_pipe[0]);
        return;
    }
    server_pid = pid;
    // The read ends at the number's line end, or empty when the server died first.
    std::string number;
    char c;
    while (read(number_pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(number_pipe[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stop_server();
        return;
    }
    display_name = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
    stop_server();
}

void PrivateDisplay::stop_server()
{
    if (server_pid > 0) {
        kill(server_pid, SIGTERM);
        waitpid(server_pid, nullptr, 0);
    }
    server_pid = -1;
}

namespace {

// The longest a program may take to answer one key before the test gives up:
// only a program that does not answer at all gets near it.
const auto ANSWER_LIMIT = std::chrono::seconds(60);
const auto LOOK_INTERVAL = std::chrono::milliseconds(10);

// One connection to a display and the program window on it with that title.
class WindowOnDisplay {
public:
    WindowOnDisplay(const std::string &display_name, const std::string &title)
    {
        XSetErrorHandler(ignore_x_errors);
        display = XOpenDisplay(display_name.c_str());
        if (display)
            window = find_window(display, DefaultRootWindow(display), title);
    }
    ~WindowOnDisplay()
    {
        if (display)
            XCloseDisplay(display);
    }
    WindowOnDisplay(const WindowOnDisplay &) = delete;
    WindowOnDisplay &operator=(const WindowOnDisplay &) = delete;

    bool found() const { return window != 0; }

    Display *display = nullptr;
    Window window = 0;
};

}  // namespace

WindowKeyboard::WindowKeyboard(const std::string &display, const std::string &title, const std::string &key_waits,
                               std::function<bool()> ended)
    : display_name(display), title(title), key_waits(key_waits), ended(std::move(ended))
{
}

bool WindowKeyboard::program_waits() const
{
    auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_file(key_waits).find(key_wait_line(typed)) != std::string::npos)
            return true;
        if (ended())
            return true;
        std::this_thread::sleep_for(LOOK_INTERVAL);
    }
    return false;
}

bool WindowKeyboard::type(const std::vector<std::string> &keys)
{
    // The program's first wait comes once its window is open.
    if (!program_waits())
        return false;
    WindowOnDisplay program(display_name, title);
    Display *display = program.display;
    Window target = program.found() ? key_window(display, program.window) : 0;
    if (!target)
        return false;
    for (const std::string &name : keys) {
        KeySym sym = XStringToKeysym(name.c_str());
        KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code)
            return false;
        send_key_event(display, target, KeyPress, code);
        XFlush(display);
        typed++;
        bool answered = program_waits();
        send_key_event(display, target, KeyRelease, code);
        XFlush(display);
        if (!answered)
            return false;
    }
    return true;
}

std::string display_answer()
{
    const char *name = getenv("DISPLAY");
    if (!name)
        return "DISPLAY is not set";
    Display *display = XOpenDisplay(name);
    if (!display)
        return std::string("the display ") + name + " takes no connection";
    XCloseDisplay(display);
    return std::string("the display ") + name + " takes connections";
}

int connections_refused(const std::string &display_name, int tries)
{
    int refused = 0;
    for (int i = 0; i < tries; i++) {
        Display *display = XOpenDisplay(display_name.c_str());
        if (display)
            XCloseDisplay(display);
        else
            refused++;
    }
    return refused;
}
