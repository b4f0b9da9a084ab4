// The desktop backend in a real X server (Xvfb) with real X input (xdotool):
// keys arrive once each with their BIOS entries, the pointer maps through the
// letterboxed frame, buttons come in order, and text mode keeps the window
// for the text screen.
// Skipped when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/window/desktop.h"
#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/host/script.h"

namespace {

using Clock = std::chrono::steady_clock;
// How long a wait for what the X server sends may take: milliseconds on an
// idle machine, seconds on a busy one; only a failing case waits it out.
constexpr auto Deadline = std::chrono::seconds(120);

bool OnPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class DesktopWindow : public ::testing::Test {
protected:
    static inline pid_t xvfb = -1;
    static inline std::string skipWhy;

    // One X server for the suite; -displayfd lets it pick a free display
    // itself, so parallel runs do not collide.
    static void SetUpTestSuite() {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) {
            skipWhy = "Xvfb or xdotool is missing (Debian: xvfb, xdotool)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            skipWhy = "no pipe";
            return;
        }
        xvfb = fork();
        if (xvfb == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto until = Clock::now() + Deadline;
        while (Clock::now() < until && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 100) > 0) {
                char c;
                if (read(fds[0], &c, 1) != 1) break;
                number += c;
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            skipWhy = "Xvfb did not start";
            return;
        }
        number.pop_back();
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        // The compiled Compose table that a window keeps for a user: in the build.
        setenv("XDG_CACHE_HOME", TEST_BINARY_DIR "/test-cache", 1);
    }

    static void TearDownTestSuite() {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    std::string window;

    // A loop that watches the clock, as a program does that waits for time
    // as well as for keys: its idle waits end for the time too.
    static bool Before(Clock::time_point until) {
        pc::Milliseconds();
        return Clock::now() < until;
    }

    void SetUp() override {
        if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
        std::string why;
        auto backend = pc::MakeDesktopBackend({.title = "desktop_window_test"}, &why);
        ASSERT_NE(backend, nullptr) << why;
        pc::Install(std::move(backend), host::Script::Open());
        pc::SetMode(pc::ModeGraphics);
        window = Output("xdotool search --sync --onlyvisible --name '^desktop_window_test$' | head -1");
        ASSERT_FALSE(window.empty());
        Xdo("windowsize --sync " + window + " 960 720");
        Xdo("windowfocus --sync " + window);
        Settle();
    }

    void TearDown() override {
        // The next case makes a window of its own.
        if (skipWhy.empty()) pc::Install(nullptr);
    }

    void Xdo(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }
    // Typing that goes on while the test reads, as a person types into a
    // program that polls: the BIOS buffer holds only 15 keys.
    void XdoMeanwhile(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args + " &").c_str()), 0); }

    // Lets the backend take in what the X server has sent.
    void Settle(int ms = 150) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Before(until)) pc::KeyWaiting();
        while (pc::KeyWaiting()) pc::WaitKey();
    }

    // The keys that come until there are `count` of them, then those that
    // come in the time Settle gives: a key that came twice shows.
    std::vector<std::uint16_t> Keys(std::size_t count) {
        std::vector<std::uint16_t> keys;
        const auto until = Clock::now() + Deadline;
        while (keys.size() < count && Before(until)) {
            if (pc::KeyWaiting()) keys.push_back(pc::WaitKey());
        }
        const auto settled = Clock::now() + std::chrono::milliseconds(150);
        while (Before(settled)) {
            if (pc::KeyWaiting()) keys.push_back(pc::WaitKey());
        }
        return keys;
    }

    pc::MouseRegs Poll() {
        pc::MouseRegs r;
        r.ax = 3;
        pc::MouseInterrupt(r);
        return r;
    }

    // Polls function 3 until the position is (x, y) or the deadline.
    pc::MouseRegs PointerAt(int x, int y) {
        pc::MouseRegs r;
        const auto until = Clock::now() + Deadline;
        do {
            r = Poll();
        } while ((r.cx != x || r.dx != y) && Before(until));
        return r;
    }
};

TEST_F(DesktopWindow, KeysArriveOnceWithTheirBiosEntries) {
    struct Case {
        const char* keysym;
        std::uint16_t entry;
    };
    const Case cases[] = {
        {"a", 0x1E61},         {"A", 0x1E41},         {"1", 0x0231},          {"space", 0x3920},
        {"exclam", 0x0221},    {"F1", 0x3B00},        {"F2", 0x3C00},         {"F10", 0x4400},
        {"F12", 0x8600},       {"Up", 0x4800},        {"Down", 0x5000},       {"Left", 0x4B00},
        {"Right", 0x4D00},     {"Home", 0x4700},      {"End", 0x4F00},        {"Prior", 0x4900},
        {"Next", 0x5100},      {"Insert", 0x5200},    {"Delete", 0x5300},     {"Return", 0x1C0D},
        {"KP_Enter", 0x1C0D},  {"Escape", 0x011B},    {"BackSpace", 0x0E08},  {"Tab", 0x0F09},
        {"shift+Tab", 0x0F00}, {"shift+F1", 0x5400},  {"alt+x", 0x2D00},      {"alt+shift+x", 0x2D00},
        {"alt+1", 0x7800},     {"ctrl+a", 0x1E01},    {"ctrl+z", 0x2C1A},     {"ctrl+Left", 0x7300},
        {"ctrl+Right", 0x7400}, {"ctrl+c", 0x2E03},    {"ctrl+y", 0x1519},     {"alt+bracketleft", 0x1A00},
        {"alt+p", 0x1900},
    };
    std::string args = "key --delay 20";
    std::vector<std::uint16_t> expected;
    for (const Case& c : cases) {
        args += std::string(" ") + c.keysym;
        expected.push_back(c.entry);
    }
    XdoMeanwhile(args);
    EXPECT_EQ(Keys(expected.size()), expected);
    EXPECT_FALSE(pc::BreakPending());
}

TEST_F(DesktopWindow, CtrlBreakIsTheBreakNotAKey) {
    Xdo("key ctrl+Pause");
    const auto until = Clock::now() + Deadline;
    while (!pc::BreakPending() && Before(until)) pc::KeyWaiting();
    EXPECT_TRUE(pc::BreakPending());
    EXPECT_TRUE(Keys(0).empty());
    pc::ClearBreak();
}

TEST_F(DesktopWindow, PointerMapsThroughTheLetterboxedFrame) {
    // 1200x600: the 4:3 frame is 800x600 with bars of 200 at each side.
    Xdo("windowsize --sync " + window + " 1200 600");
    Settle();
    struct Case {
        int wx, wy, mx, my;
    };
    const Case cases[] = {
        {200, 0, 0, 0},        // the frame's top-left pixel
        {999, 599, 639, 199},  // its bottom-right pixel
        {600, 300, 320, 100},  // the middle
        {100, 300, 0, 100},    // the left bar holds the pointer at the edge
        {1150, 10, 639, 3},    // and the right bar
        {203, 3, 2, 1},
    };
    for (const Case& c : cases) {
        Xdo("mousemove --window " + window + " " + std::to_string(c.wx) + " " + std::to_string(c.wy));
        const pc::MouseRegs r = PointerAt(c.mx, c.my);
        EXPECT_EQ(r.cx, c.mx) << "window " << c.wx << "," << c.wy;
        EXPECT_EQ(r.dx, c.my) << "window " << c.wx << "," << c.wy;
    }
}

TEST_F(DesktopWindow, ButtonChangesComeInOrder) {
    Xdo("mousemove --window " + window + " 480 360");
    PointerAt(320, 100);
    // A quick tap and an overlapping press of left and right, faster than
    // the polls below look.
    Xdo("click 1 mousedown 1 mousedown 3 mouseup 1 mouseup 3 click 2");
    const std::vector<std::uint16_t> expected{1, 0, 1, 3, 2, 0, 4, 0};
    std::vector<std::uint16_t> states;
    const auto until = Clock::now() + Deadline;
    while (states.size() < expected.size() && Before(until)) {
        const std::uint16_t b = Poll().bx;
        if (states.empty() || states.back() != b) states.push_back(b);
    }
    EXPECT_EQ(states, expected);
}

// A button whose release went to another window (the focus taken while it
// was held) is let go when the window has the focus back, as the X server's
// own state of the buttons says.
TEST_F(DesktopWindow, AButtonLetGoElsewhereIsReleasedOnReturn) {
    Xdo("mousemove --window " + window + " 480 360");
    PointerAt(320, 100);
    // The press as the window saw it; its release never comes here.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 480;
    press.button.y = 360;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    const auto held = Clock::now() + Deadline;
    while (Poll().bx != 1 && Before(held)) {
    }
    ASSERT_EQ(Poll().bx, 1);
    // A second client takes the focus, then gives it back.
    ASSERT_EQ(std::system("xmessage -name focus_thief 'take the focus' >/dev/null 2>&1 &"), 0);
    const std::string other = Output("xdotool search --sync --onlyvisible --classname '^focus_thief$' | head -1");
    ASSERT_FALSE(other.empty());
    Xdo("windowfocus --sync " + other);
    Settle(100);
    EXPECT_EQ(Poll().bx, 1) << "held until the window has the focus again";
    Xdo("windowfocus --sync " + window);
    const auto until = Clock::now() + Deadline;
    while (Poll().bx != 0 && Before(until)) {
    }
    EXPECT_EQ(Poll().bx, 0);
    // The other client may already be gone; either way the test is over.
    (void)!std::system(("xdotool windowkill " + other + " >/dev/null 2>&1").c_str());
}

// Text mode shows the text screen in the same window, which still takes keys.
TEST_F(DesktopWindow, TextModeKeepsTheWindowForTheTextScreen) {
    EXPECT_TRUE(pc::CurrentBackend().CanDeliverKeys());
    pc::SetMode(pc::ModeText);
    pc::ConsoleWrite("Font loaded\n");
    Settle();
    EXPECT_TRUE(pc::CurrentBackend().CanDeliverKeys());
    EXPECT_EQ(Output("xdotool search --onlyvisible --name '^desktop_window_test$'"), window);
    Xdo("key c");
    EXPECT_EQ(Keys(1), std::vector<std::uint16_t>{0x2E63});
    pc::SetMode(pc::ModeGraphics);
    EXPECT_EQ(Output("xdotool search --sync --onlyvisible --name '^desktop_window_test$' | head -1"), window);
    Xdo("key b");
    EXPECT_EQ(Keys(1), std::vector<std::uint16_t>{0x3062});
}

}  // namespace
