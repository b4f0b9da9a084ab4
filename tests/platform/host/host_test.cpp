// The Linux side beneath the PC: file services with DOS-like results, the
// careful save, the key script's bytes, a fresh PC's start, the paths
// joined where the programs look for their files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/host.h"
#include "platform/host/save.h"
#include "platform/host/script.h"
#include "platform/pc/input.h"
#include "screen/console.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"

using testing_support::Bytes;
using testing_support::HeadlessPc;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;


TEST(Files, ReadOnlyFileCannotBeOpenedForWritingEvenByRoot) {
    TempDir dir;
    std::ofstream("ro.set") << "x";
    chmod("ro.set", 0444);
    host::files::File f;
    EXPECT_EQ(host::files::OpenExisting("ro.set", f), EACCES);
    EXPECT_EQ(host::files::Create("ro.set", f), EACCES);
    EXPECT_FALSE(host::files::Writable("ro.set"));
    EXPECT_EQ(host::files::OpenReadOnly("ro.set", f), 0);
    host::files::Close(f);
    EXPECT_EQ(host::files::OpenExisting("missing.set", f), ENOENT);
}

TEST(Files, BufferedReadsFollowSeeksAndEndOfFile) {
    TempDir dir;
    {
        std::ofstream out("data.bin", std::ios::binary);
        for (int i = 0; i < 10000; ++i) out.put(static_cast<char>(i * 7));
    }
    host::files::File f;
    ASSERT_EQ(host::files::OpenExisting("data.bin", f), 0);
    std::uint8_t b[5000];
    std::size_t got = 0;
    ASSERT_EQ(host::files::Read(f, b, 1, got), 0);
    EXPECT_EQ(got, 1u);
    ASSERT_EQ(host::files::Seek(f, 9998), 0);
    ASSERT_EQ(host::files::Read(f, b, 5000, got), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(b[1], static_cast<std::uint8_t>(9999 * 7));
    ASSERT_EQ(host::files::Seek(f, 0xFFFFFFFFu - 768), 0);  // a probe before the start, wrapped
    ASSERT_EQ(host::files::Read(f, b, 1, got), 0);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(host::files::Seek(f, 4095), 0);
    ASSERT_EQ(host::files::Read(f, b, 3, got), 0);
    EXPECT_EQ(b[0], static_cast<std::uint8_t>(4095 * 7));
    EXPECT_EQ(b[2], static_cast<std::uint8_t>(4097 * 7));
    std::uint64_t pos = 0, size = 0;
    host::files::Position(f, pos);
    host::files::Size(f, size);
    EXPECT_EQ(pos, 4098u);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(host::files::Close(f), 0);
}

TEST(Files, InjectedFaultsFireOnTheirCall) {
    TempDir dir;
    host::files::File f;
    ASSERT_EQ(host::files::Create("out.bin", f), 0);
    host::files::InjectFault(host::files::Op::Write, ENOSPC, 1);
    host::files::InjectFault(host::files::Op::Close, EIO);
    std::size_t put = 0;
    EXPECT_EQ(host::files::Write(f, "abcd", 4, put), 0);
    EXPECT_EQ(put, 4u);
    EXPECT_EQ(host::files::Write(f, "efgh", 4, put), 0);  // the full disk: a short write
    EXPECT_EQ(put, 0u);
    EXPECT_EQ(host::files::Close(f), EIO);
    host::files::ClearFaults();
}

// A failing flush shows whether a save flushed: what a person made is, new,
// replaced or written in place (a second link keeps the file in place); a
// converter's output never is.
TEST(Files, ASaveFlushesOnlyWhatIsAskedFor) {
    using host::files::Durable;
    enum class Old { None, Replaced, InPlace };
    struct Case {
        const char* label;
        Old old;
        Durable durable;
        int result;
    };
    for (const Case& c : {Case{"new, always", Old::None, Durable::Always, EIO},
                          Case{"new, never", Old::None, Durable::Never, 0},
                          Case{"replaced, always", Old::Replaced, Durable::Always, EIO},
                          Case{"replaced, never", Old::Replaced, Durable::Never, 0},
                          Case{"in place, always", Old::InPlace, Durable::Always, EIO},
                          Case{"in place, never", Old::InPlace, Durable::Never, 0}}) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        if (c.old != Old::None) WriteFile("out.bin", Bytes(10, 7));
        if (c.old == Old::InPlace) {
            ASSERT_EQ(link("out.bin", "link.bin"), 0);
        }
        host::files::ClearFaults();
        host::files::InjectFault(host::files::Op::Flush, EIO);
        EXPECT_EQ(host::files::SaveWhole("out.bin", "abcd", 4, c.durable), c.result);
        host::files::ClearFaults();
        const std::optional<Bytes> want = c.result == 0            ? std::optional<Bytes>(Bytes{'a', 'b', 'c', 'd'})
                                          : c.old != Old::None ? std::optional<Bytes>(Bytes(10, 7))
                                                               : std::nullopt;
        EXPECT_EQ(ReadFile("out.bin"), want);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()),
                  (c.old != Old::None || c.result == 0 ? 1 : 0) + (c.old == Old::InPlace ? 1 : 0));
    }
}

// A save cut off by SIGTERM leaves no new file behind: the handler removes
// it. The save runs in a child with a large file, so that its temporary
// file lives long enough to be seen; the signal goes as soon as it shows.
TEST(Files, EndingSignalDuringASaveRemovesTheNewFile) {
    TempDir dir;
    const std::vector<char> old(100, 'o');
    const std::vector<char> big(std::size_t(32) << 20, 'n');
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        std::ofstream("big.set", std::ios::binary | std::ios::trunc).write(old.data(), std::streamsize(old.size()));
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGTERM, [](int) {
                host::files::RemoveTemporaryOnSignal();
                _exit(143);
            });
            _exit(host::files::SaveWhole("big.set", big.data(), big.size()) == 0 ? 0 : 1);
        }
        while (!caught) {
            int entries = 0;
            for (const auto& entry : std::filesystem::directory_iterator(".")) entries += entry.exists() ? 1 : 0;
            if (entries > 1) {
                kill(pid, SIGTERM);
                caught = true;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // saved before it was seen: try again
        }
        int status = 0;
        if (caught) waitpid(pid, &status, 0);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"big.set"}) << "attempt " << attempt;
        const auto size = std::filesystem::file_size("big.set");
        EXPECT_TRUE(size == old.size() || size == big.size()) << "big.set is whole, old or new: " << size;
    }
    if (!caught) GTEST_SKIP() << "every save ended before its new file could be seen";
}

TEST(KeyScript, BytesAreKeysAndZeroPairsAreExtended) {
    const std::uint8_t bytes[] = {'a', 0, 0x3B, 13, 27, 0};
    host::Script script;
    const std::size_t used = host::DecodeKeyScript(bytes, sizeof bytes, script);
    EXPECT_EQ(used, 5u);  // the lone 0 at the end waits for its scan code
    ASSERT_EQ(script.steps.size(), 4u);
    EXPECT_EQ(script.steps[0].key, 0x1E61);
    EXPECT_EQ(script.steps[1].key, 0x3B00);
    EXPECT_EQ(script.steps[2].key, 0x1C0D);
    EXPECT_EQ(script.steps[3].key, 0x011B);
}

// A fresh PC carries nothing over from the run before it: neither the file
// faults that run injected nor the key script it read from standard input.
TEST(Install, ForgetsInjectedFileFaults) {
    TempDir dir;
    std::ofstream("there.bin") << "x";
    HeadlessPc first;
    host::files::InjectFault(host::files::Op::Open, EIO);
    HeadlessPc second;
    host::files::File f;
    EXPECT_EQ(host::files::OpenReadOnly("there.bin", f), 0);
    host::files::Close(f);
}

TEST(Install, StopsReadingTheKeyScriptOnStandardInput) {
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(dup2(keys[0], STDIN_FILENO), 0);
    {
        HeadlessPc first(host::Script::Open());
        host::EnableStdinScript();
        ASSERT_EQ(write(keys[1], "a", 1), 1);
        EXPECT_EQ(console::ReadKey(), 'a');
        EXPECT_EQ(pc::WatchedInputFd(), STDIN_FILENO);

        HeadlessPc second(host::Script::Open());
        EXPECT_EQ(pc::WatchedInputFd(), -1);
        ASSERT_EQ(write(keys[1], "b", 1), 1);
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(pc::KeyWaiting()) << "a key of the run before";
    }
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    close(keys[0]);
    close(keys[1]);
}

// Where the programs look for their window module and their font: the
// program's folder joined with a relative path, by the text alone.
TEST(Host, JoinedPathDropsDotsAndTakesBackDotDots) {
    struct Case {
        const char* folder;
        const char* relative;
        const char* joined;
    };
    for (const Case& c : {Case{"/usr/bin", "../lib/tiledit/tiledit-sdl.so", "/usr/lib/tiledit/tiledit-sdl.so"},
                          Case{"/usr/bin", "../share/tiledit/KW7X9.Fnt", "/usr/share/tiledit/KW7X9.Fnt"},
                          Case{"/", "tiledit-sdl.so", "/tiledit-sdl.so"},
                          Case{"/a//b/", "./c", "/a/b/c"},
                          Case{"/a", "../../x", "/x"},
                          Case{"a/b", "../../../x", "../x"}}) {
        EXPECT_EQ(host::JoinedPath(c.folder, c.relative), c.joined) << c.folder << " + " << c.relative;
        EXPECT_EQ(host::JoinedPath(c.folder, c.relative),
                  (std::filesystem::path(c.folder) / c.relative).lexically_normal().string());
    }
    EXPECT_EQ(host::FolderOf("/usr/lib/x.so"), "/usr/lib");
    EXPECT_EQ(host::FolderOf("/x"), "/");
}
