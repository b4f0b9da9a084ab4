// Test support for the recovery files: the whole program in-process, with a
// state folder of the test's own, run as tiledit's main runs it (--recover
// asked before the run), and the end from a signal afterwards.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/recovery.h"
#include "editor/recoveryfile.h"
#include "editor/startup.h"
#include "platform/host/files.h"
#include "tests/support/editor_run.h"

namespace testing_support {

inline constexpr std::time_t Stamp = 1766570400;  // an earlier run's file time
inline constexpr uid_t Nobody = 65534;

inline bool Root() { return geteuid() == 0; }

inline void Touch(const std::string& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline std::string LocalTime(std::time_t when) {
    struct tm parts {};
    localtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

inline std::string Offered(const std::string& file, const std::string& set = "Tiles") {
    return "tiledit: " + file + " (" + LocalTime(Stamp) + ") holds unsaved tiles of " + set +
           "; tiledit --recover " + set + " opens them\n";
}
inline std::string Ignored(const std::string& file, const std::string& why) {
    return "tiledit: the recovery file " + file + " is ignored: " + why + "\n";
}
inline std::string Kept(const std::string& file, const std::string& typed = "Tiles") {
    return "tiledit: the unsaved tiles are in " + file + "; tiledit --recover " + typed + " opens them\n";
}

// Names of the folder's entries, hidden ones too, the font left out.
inline std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error))
        if (e.path().filename() != "KW7X9.Fnt" && e.path().filename() != "state")
            names.insert(e.path().filename().string());
    return names;
}

struct RecoveryFilesTest : ProgramTest {
    std::string state;
    std::string message;
    void SetUp() override {
        ProgramTest::SetUp();
        state = dir.File("state");
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        WriteFile("Tiles.set", SetBytes(1));
    }
    void TearDown() override {
        host::files::ClearFaults();
        unsetenv("XDG_STATE_HOME");
        ProgramTest::TearDown();
    }
    // As tiledit's main: --recover asks before the run whether there is
    // anything to open (2 when not).
    int Start(std::vector<std::string> args, const Input& input) {
        ::testing::internal::CaptureStderr();
        int result = 2;
        if (args.front() != "--recover" || recovery::CanRecover(startup::StemFromArgument(args.back()))) {
            if (args.front() == "--recover") recovery::RecoverAtStart();
            result = Run(args, input);
        }
        message = ::testing::internal::GetCapturedStderr();
        return result;
    }
    // The end from a signal, after a run that the key script ended.
    std::string EndNow() {
        ::testing::internal::CaptureStderr();
        recoveryfile::SaveOnSignal(SIGTERM);
        return ::testing::internal::GetCapturedStderr();
    }
    void Release() {
        if (code == 255) {
            tileset::ReleaseTileSet();
            font::FreeFont();
        }
        code = -1;
    }
    std::string NothingToRecover() const {
        return "tiledit: no recovery file of Tiles holds tiles that differ from its set (looked for Tiles.set.save or "
               "in " + state + "/tiledit/)\n";
    }
    std::string StateFile(const std::string& name) const {
        std::string encoded = dir.path + "/" + name;
        for (char& c : encoded)
            if (c == '/') c = '%';
        return state + "/tiledit/" + encoded;
    }
};

inline const Input Look = Input().Key(' ');           // the start-up lines, then the script ends
inline const Input Edit = Input().Key(' ').Keys("u");  // one change, unsaved

}  // namespace testing_support
