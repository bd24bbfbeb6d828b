// finger: types its two command-line arguments into the window that has the
// keyboard focus, each followed by Return, and ends. A waiter's key or lock
// runs it to type the waiter number and the password into the till console.
//
// Its own window "Form1" exists only to be shown once: when the server
// reports it mapped (its activation), finger moves it to the back and types.
// The window never asks for the keyboard focus, so the keys reach the window
// that had it. Every key is released right after its press: a key left down
// would auto-repeat and swallow the next press of the same key.
//
// Links against Xlib and XTest only, nothing of the store server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "finger/virtual_keys.h"

namespace {

// A window manager that takes longer than this to show the window is not
// waited for any further: the texts are typed anyway, the program ends.
constexpr int activation_timeout_ms = 5000;

int report_x_error(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "finger: Fehler des X-Servers: %s\n", text);
    return 0;
}

int report_lost_connection(Display*) {
    std::fprintf(stderr, "finger: Verbindung zum X-Server verloren\n");
    std::_Exit(1);
}

Window create_form(Display* display) {
    const int screen = DefaultScreen(display);
    const Window form = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 160, 40, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, form, "Form1");
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, form, &hints);
    XClassHint class_hint{const_cast<char*>("finger"), const_cast<char*>("finger")};
    XSetClassHint(display, form, &class_hint);
    XSelectInput(display, form, StructureNotifyMask);
    return form;
}

// Maps the window and waits for the server to report it shown.
bool show_and_wait_for_activation(Display* display, Window form) {
    XMapWindow(display, form);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(activation_timeout_ms);
    XEvent event;
    for (;;) {
        if (XCheckTypedWindowEvent(display, form, MapNotify, &event)) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
        XEventsQueued(display, QueuedAfterReading);
    }
}

// A window manager that gave the focus to the form anyway gets it taken back.
void hand_back_focus(Display* display, Window form, Window previous) {
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    if (focus == form && previous != None && previous != PointerRoot)
        XSetInputFocus(display, previous, RevertToPointerRoot, CurrentTime);
}

void press_and_release(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
}

void type_text(Display* display, const char* text) {
    for (const char* c = text; *c; ++c) {
        const auto code = static_cast<unsigned char>(*c);
        const KeySym keysym = finger::keysym_for_virtual_key(code);
        if (keysym == NoSymbol) {
            std::fprintf(stderr, "finger: Code %d ist keine Taste, ausgelassen\n", code);
            continue;
        }
        const KeyCode key = XKeysymToKeycode(display, keysym);
        if (key == 0) {
            std::fprintf(stderr, "finger: Code %d (%s) fehlt auf dieser Tastatur, ausgelassen\n", code, XKeysymToString(keysym));
            continue;
        }
        press_and_release(display, key);
    }
    press_and_release(display, XKeysymToKeycode(display, XK_Return));
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "finger: keine Verbindung zum X-Server (DISPLAY=%s)\n", name && *name ? name : "nicht gesetzt");
        return 1;
    }
    XSetErrorHandler(report_x_error);
    XSetIOErrorHandler(report_lost_connection);
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "finger: der X-Server bietet keine XTest-Erweiterung\n");
        XCloseDisplay(display);
        return 1;
    }

    Window previous_focus;
    int revert;
    XGetInputFocus(display, &previous_focus, &revert);
    const Window form = create_form(display);
    if (!show_and_wait_for_activation(display, form))
        std::fprintf(stderr, "finger: Fenster nach %d ms nicht angezeigt, es wird trotzdem getippt\n", activation_timeout_ms);
    XLowerWindow(display, form);
    hand_back_focus(display, form, previous_focus);

    type_text(display, argc > 1 ? argv[1] : "");
    type_text(display, argc > 2 ? argv[2] : "");
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
