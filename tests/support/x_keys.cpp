#include "support/x_keys.h"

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
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               (char *)nullptr);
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

bool send_keys_to_window(const std::string &display_name, const std::string &title,
                         const std::vector<std::string> &keys)
{
    XSetErrorHandler(ignore_x_errors);
    Display *display = XOpenDisplay(display_name.c_str());
    if (!display)
        return false;
    Window window = find_window(display, DefaultRootWindow(display), title);
    Window target = window ? key_window(display, window) : 0;
    bool ok = target != 0;
    for (size_t i = 0; ok && i < keys.size(); i++) {
        KeySym sym = XStringToKeysym(keys[i].c_str());
        KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code) {
            ok = false;
            break;
        }
        send_key_event(display, target, KeyPress, code);
        XFlush(display);
        // Held as long as a hand would, so that a program that reads the key's
        // state rather than its press still sees it down on a busy machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        send_key_event(display, target, KeyRelease, code);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    XCloseDisplay(display);
    return ok;
}

bool wait_for_file_text(const std::string &path, const std::string &text, int timeout_seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (file_exists(path) && read_file(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
