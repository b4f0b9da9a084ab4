// The host's primitives beneath the programs' own files: the private XDG
// folder, the state files a run keeps for the next, the temporary names and
// the system calls taken up again after a signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/host/closing.h"
#include "platform/host/files.h"
#include "platform/host/robust.h"
#include "platform/host/state.h"
#include "platform/host/temporary.h"
#include "platform/host/xdg.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;

namespace {

unsigned Mode(const fs::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::string Text(const fs::path& p) {
    const auto bytes = ReadFile(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(none)");
}

// A home of its own for each test, with the environment put back after it.
class Surroundings : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("host-state-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
        Keep("HOME");
        Keep("XDG_STATE_HOME");
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : kept) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        host::files::ClearFaults();
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    void Keep(const char* name) {
        const char* v = std::getenv(name);
        kept.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    fs::path State() const { return root / "home/.local/state/tiledit"; }

    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

// A new account: no ~/.local at all and no XDG_STATE_HOME. Every level of
// the state folder is made, each for the user alone.
TEST_F(Surroundings, AFreshHomeGetsEveryLevelOfTheStateFolder) {
    const std::string folder = host::xdg::StateFolder();
    ASSERT_EQ(folder, (root / "home/.local/state/tiledit").string());
    ASSERT_EQ(host::xdg::MakeStateFolder(folder), 0);
    for (const char* level : {".local", ".local/state", ".local/state/tiledit"})
        EXPECT_EQ(Mode(root / "home" / level), 0700u) << level;
    EXPECT_EQ(host::xdg::MakeStateFolder(folder), 0) << "a second run takes the folder that is there";
}

struct FolderCase {
    const char* name;
    std::function<void(const fs::path& root)> arrange;
    const char* folder;  // under root
    int error;           // what MakeStateFolder gives
};

class StateFolderCases : public Surroundings, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(StateFolderCases, MakesOnlyAFolderOfTheUsersOwn) {
    GetParam().arrange(root);
    const fs::path folder = root / GetParam().folder;
    EXPECT_EQ(host::xdg::MakeStateFolder(folder.string()), GetParam().error) << std::strerror(GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Host, StateFolderCases,
    ::testing::Values(
        FolderCase{"UnderAStateHomeThatIsMissing", [](const fs::path&) {}, "elsewhere/state/tiledit", 0},
        FolderCase{"AHomeThatIsMissingIsNotMade",
                   [](const fs::path& r) { ::setenv("HOME", (r / "gone").c_str(), 1); },
                   "gone/.local/state/tiledit", ENOENT},
        FolderCase{"AFileInTheWay", [](const fs::path& r) { std::ofstream(r / "home/.local") << "x"; },
                   "home/.local/state/tiledit", ENOTDIR},
        FolderCase{"ALinkAtTheProgramsFolder",
                   [](const fs::path& r) {
                       fs::create_directories(r / "home/.local/state");
                       fs::create_directories(r / "elsewhere");
                       fs::create_directory_symlink(r / "elsewhere", r / "home/.local/state/tiledit");
                   },
                   "home/.local/state/tiledit", ENOTDIR},
        FolderCase{"AFolderOthersMayWriteTo",
                   [](const fs::path& r) {
                       fs::create_directories(r / "shared/tiledit");
                       ::chmod((r / "shared/tiledit").c_str(), 0777);
                   },
                   "shared/tiledit", EPERM}),
    [](const auto& info) { return std::string(info.param.name); });

// The state files: read and kept with the careful save's rules.
struct StateCase {
    const char* name;
    std::function<void(const fs::path& state)> arrange;
    int readError;  // what Read gives
    int keepError;  // what Keep gives
    const char* after;  // the file "window" after Keep, or null: not a regular file with that text
};

class StateFileCases : public Surroundings, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateFileCases, NeverWaitsNorWritesThroughALink) {
    fs::create_directories(State());
    ::chmod(State().c_str(), 0700);
    GetParam().arrange(State());
    char text[64] = {};
    std::size_t got = 0;
    EXPECT_EQ(host::state::Read("window", text, sizeof text, got), GetParam().readError);
    EXPECT_EQ(host::state::Keep("window", "700 520\n", 8), GetParam().keepError);
    if (GetParam().after != nullptr) {
        EXPECT_EQ(Text(State() / "window"), GetParam().after);
    }
    // Nothing of the write is left beside the file; a link's target keeps its text.
    for (const auto& entry : fs::directory_iterator(State())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    if (fs::exists(root / "target")) {
        EXPECT_EQ(Text(root / "target"), "mine\n");
    }
}

void Fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }

INSTANTIATE_TEST_SUITE_P(
    Host, StateFileCases,
    ::testing::Values(
        StateCase{"None", [](const fs::path&) {}, ENOENT, 0, "700 520\n"},
        StateCase{"ARegularFile", [](const fs::path& s) { std::ofstream(s / "window") << "640 480\n"; }, 0, 0,
                  "700 520\n"},
        StateCase{"AFifo", [](const fs::path& s) { Fifo(s / "window"); }, EINVAL, EINVAL, nullptr},
        StateCase{"AFolder", [](const fs::path& s) { fs::create_directory(s / "window"); }, EISDIR, EISDIR,
                  nullptr},
        StateCase{"ALink",
                  [](const fs::path& s) {
                      std::ofstream(s / "../../../../target") << "mine\n";
                      fs::create_symlink(s / "../../../../target", s / "window");
                  },
                  ELOOP, ELOOP, nullptr},
        StateCase{"ALinkAtTheOldTemporaryName",
                  [](const fs::path& s) {
                      std::ofstream(s / "../../../../target") << "mine\n";
                      fs::create_symlink(s / "../../../../target", s / "window.new");
                  },
                  ENOENT, 0, "700 520\n"},
        StateCase{"AFifoAtTheOldTemporaryName", [](const fs::path& s) { Fifo(s / "window.new"); }, ENOENT, 0,
                  "700 520\n"},
        StateCase{"LongerThanAsked", [](const fs::path& s) { std::ofstream(s / "window") << std::string(100, '7'); },
                  EFBIG, 0, "700 520\n"},
        StateCase{"AFolderOthersMayWriteTo", [](const fs::path& s) { ::chmod(s.c_str(), 0777); }, EPERM, EPERM,
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A failing step of the write leaves the old size and no new file: the
// state write goes through the services the faults are injected into.
TEST_F(Surroundings, AFailedKeepLeavesTheOldFileAndNoNewOne) {
    using host::files::Op;
    for (const auto& [op, error] : {std::pair{Op::Create, EIO}, {Op::Write, ENOSPC}, {Op::Close, EIO},
                                    {Op::Rename, EXDEV}}) {
        fs::create_directories(State());
        std::ofstream(State() / "window") << "640 480\n";
        host::files::InjectFault(op, error);
        EXPECT_EQ(host::state::Keep("window", "700 520\n", 8), error) << static_cast<int>(op);
        host::files::ClearFaults();
        EXPECT_EQ(Text(State() / "window"), "640 480\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(State()), fs::directory_iterator()), 1);
    }
    host::files::InjectFault(Op::Open, EACCES);
    char text[16];
    std::size_t got = 0;
    EXPECT_EQ(host::state::Read("window", text, sizeof text, got), EACCES);
}

TEST(TemporaryName, HiddenBesideTheFileAndWithinTheLimitOfAName) {
    for (const std::string& base : {std::string("t.set"), std::string(NAME_MAX, 'n')}) {
        host::files::TemporaryNameText name;
        host::files::TemporaryName(base.c_str(), 36u * 36u + 2u, name);
        const std::string made = name;
        EXPECT_LE(made.size(), static_cast<std::size_t>(NAME_MAX)) << base.size();
        EXPECT_EQ(made.substr(0, 1), ".");
        EXPECT_EQ(made.substr(made.size() - 7), ".cabaaa") << "six letters from the serial, lowest first";
        EXPECT_EQ(made.substr(1, std::min<std::size_t>(base.size(), 8)), base.substr(0, 8));
    }
}

// A signal that lands while a call waits does not end the call: the call
// is taken up again and gives what it was waiting for. The thread that
// signals waits until the main thread is in the call, as /proc shows it.
std::atomic<int> interruptions{0};
void CountInterruption(int) { ++interruptions; }

bool InSyscall(pid_t thread, long number) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long now = -1;
    return in >> now && now == number;
}

struct WaitCase {
    const char* name;
    long syscall;  // what the waiting thread is in
    // Starts the call that waits on `fifo`; its result as a string.
    std::function<std::string(const std::string& fifo)> call;
    // Gives the call what it waits for.
    std::function<void(const std::string& fifo)> release;
};

class Interrupted : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Interrupted, TheCallIsTakenUpAgain) {
    const fs::path folder = fs::temp_directory_path() / ("robust-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string fifo = (folder / "f").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct sigaction action{}, before{};
    action.sa_handler = CountInterruption;  // no SA_RESTART: the call sees EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, &before);
    interruptions = 0;
    std::atomic<bool> returned{false};
    const pid_t self = static_cast<pid_t>(::gettid());
    const pthread_t main = pthread_self();
    std::thread signaller([&] {
        while (!InSyscall(self, GetParam().syscall)) std::this_thread::yield();
        while (interruptions == 0) {
            pthread_kill(main, SIGUSR2);
            std::this_thread::yield();
        }
        // In the call again after the signal, before it is given its due;
        // a call that gave up on the signal has returned instead.
        while (!returned && !InSyscall(self, GetParam().syscall)) std::this_thread::yield();
        if (!returned) GetParam().release(fifo);
    });
    const std::string result = GetParam().call(fifo);
    returned = true;
    signaller.join();
    sigaction(SIGUSR2, &before, nullptr);
    fs::remove_all(folder);
    EXPECT_GE(interruptions.load(), 1);
    EXPECT_EQ(result, "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Host, Interrupted,
    ::testing::Values(
        WaitCase{"Open", SYS_openat,
                 [](const std::string& fifo) {
                     const int fd = host::robust::Open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
                     if (fd < 0) return std::string(std::strerror(errno));
                     ::close(fd);
                     return std::string("ok");
                 },
                 [](const std::string& fifo) {
                     const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                     if (fd >= 0) ::close(fd);
                 }},
        WaitCase{"Read", SYS_read,
                 [](const std::string& fifo) {
                     // Open for both ends, the open does not wait; the read does.
                     const int fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
                     char c = 0;
                     const ssize_t n = host::robust::Read(fd, &c, 1);
                     const int error = errno;
                     ::close(fd);
                     return n == 1 && c == 'k' ? std::string("ok") : std::string(std::strerror(error));
                 },
                 [](const std::string& fifo) {
                     const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                     if (fd >= 0 && ::write(fd, "k", 1) == 1) ::close(fd);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

struct HoldCase {
    const char* name;
    pc::WithBreak withBreak;
    bool breakHeld;
};

class Held : public ::testing::TestWithParam<HoldCase> {};

TEST_P(Held, TheEndingSignalsWaitAndTheMaskComesBack) {
    sigset_t outside;
    pthread_sigmask(SIG_SETMASK, nullptr, &outside);
    {
        const pc::EndingSignalsHeld held(GetParam().withBreak);
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGRTMIN})
            EXPECT_EQ(sigismember(&now, signal), 1) << signal;
        EXPECT_EQ(sigismember(&now, SIGINT) == 1, GetParam().breakHeld);
        EXPECT_EQ(sigismember(&now, SIGSEGV), 0) << "a crash is never held";
    }
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (int signal = 1; signal < NSIG; ++signal)
        EXPECT_EQ(sigismember(&after, signal), sigismember(&outside, signal)) << signal;
}

INSTANTIATE_TEST_SUITE_P(Host, Held,
                         ::testing::Values(HoldCase{"ForTheEditor", pc::WithBreak::No, false},
                                           HoldCase{"ForATool", pc::WithBreak::Yes, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
