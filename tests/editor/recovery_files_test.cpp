// The recovery files a run finds and writes, in-process on the headless PC:
// only the user's own are offered or opened, a state folder that is not the
// user's own is not used, a file that a killed run left without its name is
// finished or removed, every step of the write fails as an injected fault
// asks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/support/recovery_run.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// --- Only the user's own ---------------------------------------------------------

// A file under the recovery file's name that the user did not make (or that
// someone else may have written) is named at start-up with the reason,
// never offered, never opened by --recover and never written over.
TEST_F(RecoveryFilesTest, OffersOnlyARegularFileOfTheUsersOwnThatNoOneElseMayWrite) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        const char* why;  // null: it is the user's own and is offered
        bool needsRoot;
    };
    const Bytes other = SetBytes(7);
    const auto planted = [&](mode_t mode, uid_t owner) {
        return [&, mode, owner](const std::string& path) {
            WriteFile(path, other);
            chmod(path.c_str(), mode);
            if (owner != geteuid()) {
                ASSERT_EQ(chown(path.c_str(), owner, Nobody), 0);
            }
        };
    };
    const Case cases[] = {
        {"the user's own, private", planted(0600, geteuid()), nullptr, false},
        {"the user's own, readable by all", planted(0644, geteuid()), nullptr, false},
        {"another user's", planted(0600, Nobody), "it belongs to another user", true},
        {"another user's, readable by all", planted(0644, Nobody), "it belongs to another user", true},
        {"writable by the group", planted(0620, geteuid()), "other users may write to it", false},
        {"writable by everyone", planted(0606, geteuid()), "other users may write to it", false},
        {"a link to a whole set",
         [&](const std::string& path) {
             WriteFile("elsewhere", other);
             ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
         },
         "it is not a regular file", false},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "it is not a regular file", false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !Root()) {
            std::printf("skipped: %s (only root can give a file to another user)\n", c.what);
            continue;
        }
        SCOPED_TRACE(c.what);
        c.plant("Tiles.set.save");
        Touch("Tiles.set.save", Stamp);

        EXPECT_EQ(Start({"Tiles"}, Edit), 255);
        EXPECT_EQ(message, c.why ? Ignored("Tiles.set.save", c.why) : Offered("Tiles.set.save"));
        EXPECT_EQ(EndNow(), Kept("Tiles.set.save.1")) << "the run's own file takes the next name";
        Release();

        fs::remove("Tiles.set.save.1");
        EXPECT_EQ(Start({"--recover", "Tiles"}, Look), c.why ? 2 : 255);
        if (c.why) {
            EXPECT_EQ(message, Ignored("Tiles.set.save", c.why) + NothingToRecover());
        } else {
            EXPECT_EQ(Memory(), other);
        }
        Release();
        if (fs::is_regular_file(fs::symlink_status("Tiles.set.save"))) {
            EXPECT_EQ(ReadFile("Tiles.set.save"), other) << "never written over";
        }
        if (fs::exists("elsewhere")) {
            EXPECT_EQ(ReadFile("elsewhere"), other) << "never written through";
        }
        fs::remove_all("Tiles.set.save");
        fs::remove("Tiles.set.save.1");
        fs::remove("elsewhere");
    }
}

// A recovery file is compared with the set as a load finds it: under
// another case of its name too, so that one holding the same tiles is no
// news, and one holding others is.
TEST_F(RecoveryFilesTest, ComparesWithTheSetAsALoadFindsIt) {
    const Bytes set = SetBytes(3);
    WriteFile("DRAWN.set", set);
    WriteFile("drawn.set.save", set);
    chmod("drawn.set.save", 0600);
    EXPECT_EQ(Start({"drawn"}, Edit), 255);
    EXPECT_EQ(message, "") << "the same tiles as the set found: nothing to offer";
    Release();
    WriteFile("drawn.set.save", SetBytes(4));
    Touch("drawn.set.save", Stamp);
    EXPECT_EQ(Start({"drawn"}, Edit), 255);
    EXPECT_EQ(message, Offered("drawn.set.save", "drawn"));
    Release();
}

// The state folder is used only when it is a folder of the user's own that
// no one else may write to; else one line says why, and a set whose folder
// cannot take the file has nowhere else to keep it.
TEST_F(RecoveryFilesTest, UsesTheStateFolderOnlyWhenItIsTheUsersOwn) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;  // the state folder's tiledit/
        const char* why;                               // null: it is used
        bool needsRoot;
    };
    const auto folder = [](mode_t mode, uid_t owner) {
        return [mode, owner](const std::string& path) {
            fs::create_directories(path);
            chmod(path.c_str(), mode);
            if (owner != geteuid()) {
                ASSERT_EQ(chown(path.c_str(), owner, Nobody), 0);
            }
        };
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, nullptr, false},
        {"the user's own", folder(0700, geteuid()), nullptr, false},
        {"another user's", folder(0700, Nobody), "it belongs to another user", true},
        {"another user's, open to all", folder(0777, Nobody), "it belongs to another user", true},
        {"the user's own, writable by the group", folder(0770, geteuid()), "other users may write to it", false},
        {"the user's own, writable by everyone", folder(0777, geteuid()), "other users may write to it", false},
        {"a link to a folder of the user's own",
         [](const std::string& path) {
             fs::create_directories(path + ".real");
             chmod((path + ".real").c_str(), 0700);
             fs::create_directory_symlink(path + ".real", path);
         },
         "it is a symbolic link", false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !Root()) {
            std::printf("skipped: %s (only root can give a folder to another user)\n", c.what);
            continue;
        }
        SCOPED_TRACE(c.what);
        fs::remove_all(state);
        fs::create_directories(state);
        c.make(state + "/tiledit");
        const std::string refused = c.why ? "tiledit: the state folder " + state +
                                                "/tiledit/ is not used for recovery files: " + c.why +
                                                "; they are kept beside the set\n"
                                          : "";
        // "no" is no folder: the set's folder cannot take the file.
        EXPECT_EQ(Start({"no/x"}, Edit), 255);
        EXPECT_EQ(message, refused);
        if (c.why) {
            EXPECT_EQ(EndNow(), "tiledit: the unsaved tiles could not be written to no/x.set.save\n");
            std::error_code error;
            EXPECT_TRUE(fs::is_empty(state + "/tiledit", error)) << "nothing written there";
        } else {
            EXPECT_EQ(EndNow(), Kept(StateFile("no/x.set.save"), "no/x"));
            EXPECT_TRUE(fs::is_regular_file(StateFile("no/x.set.save")));
        }
        Release();
    }
}

// --- What a killed run left ------------------------------------------------------

// A kill between the write of the new file and its rename leaves it under
// its temporary name. A later run gives a whole one the name the killed run
// would have, so that it is offered and --recover opens it; one that is not
// whole goes; one that a live run is writing (it holds the file's lock) and
// one that is not the user's own stay as they are.
TEST_F(RecoveryFilesTest, FinishesWhatAKilledRunLeftUnnamed) {
    struct Case {
        const char* what;
        const char* leftover;
        std::size_t bytes;
        bool locked;     // a live run is writing it
        bool another;    // another user's
        bool earlier;    // Tiles.set.save is there already, older
        const char* said;            // the start-up line, "" for none
        std::set<std::string> left;  // the folder's files besides Tiles.set
    };
    const Case cases[] = {
        {"an earlier run's name, whole", ".Tiles.set.save.4242-0", 8000, false, false, false, "Offered Tiles.set.save",
         {"Tiles.set.save"}},
        {"today's name, whole", ".Tiles.set.save.k3x9q2", 8000, false, false, false, "Offered Tiles.set.save",
         {"Tiles.set.save"}},
        {"whole, beside an older recovery file", ".Tiles.set.save.4242-0", 8000, false, false, true,
         "Offered Tiles.set.save.1", {"Tiles.set.save", "Tiles.set.save.1"}},
        {"cut short", ".Tiles.set.save.4242-0", 4400, false, false, false, "", {}},
        {"empty", ".Tiles.set.save.k3x9q2", 0, false, false, false, "", {}},
        {"being written by a live run", ".Tiles.set.save.k3x9q2", 4400, true, false, false, "",
         {".Tiles.set.save.k3x9q2"}},
        {"whole and being renamed by a live run", ".Tiles.set.save.k3x9q2", 8000, true, false, false, "",
         {".Tiles.set.save.k3x9q2"}},
        {"another user's", ".Tiles.set.save.4242-0", 8000, false, true, false,
         "Ignored .Tiles.set.save.4242-0", {".Tiles.set.save.4242-0"}},
        {"not of either scheme", ".Tiles.set.save.bak", 4400, false, false, false, "", {".Tiles.set.save.bak"}},
        {"another set's", ".Tile.set.save.4242-0", 4400, false, false, false, "", {".Tile.set.save.4242-0"}},
    };
    const Bytes left = SetBytes(5), older = SetBytes(6);
    for (const Case& c : cases) {
        if (c.another && !Root()) {
            std::printf("skipped: %s (only root can give a file to another user)\n", c.what);
            continue;
        }
        SCOPED_TRACE(c.what);
        if (c.earlier) {
            WriteFile("Tiles.set.save", older);
            chmod("Tiles.set.save", 0600);
            Touch("Tiles.set.save", Stamp - 60);
        }
        WriteFile(c.leftover, Bytes(left.begin(), left.begin() + static_cast<long>(c.bytes)));
        chmod(c.leftover, 0600);
        Touch(c.leftover, Stamp);
        if (c.another) {
            ASSERT_EQ(chown(c.leftover, Nobody, Nobody), 0);
        }
        int writer = -1;
        if (c.locked) {
            writer = open(c.leftover, O_RDWR | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &lock), 0);
        }

        EXPECT_EQ(Start({"Tiles"}, Look), 255);
        const std::string said = c.said;
        const std::string name = said.substr(said.find(' ') + 1);
        EXPECT_EQ(message, said.empty()                  ? ""
                           : said.starts_with("Offered") ? Offered(name)
                                                         : Ignored(name, "it belongs to another user"));
        Release();
        std::set<std::string> want = c.left;
        want.insert("Tiles.set");
        EXPECT_EQ(Entries(dir.path), want);
        if (said.starts_with("Offered")) {
            EXPECT_EQ(ReadFile(name), left) << "the killed run's tiles, under its name";
            EXPECT_EQ(Start({"--recover", "Tiles"}, Look), 255);
            EXPECT_EQ(Memory(), left) << "--recover opens them";
            Release();
        }
        if (writer >= 0) close(writer);
        for (const std::string& entry : Entries(dir.path))
            if (entry != "Tiles.set") fs::remove(entry);
    }
}

// --- Each step of the write through the injected faults ----------------------------

// A step that fails beside the set sends the file to the state folder and
// leaves no new file behind; failing in both places, the line says so.
TEST_F(RecoveryFilesTest, EachStepOfTheWriteFailsAsAnInjectedFaultAsks) {
    using host::files::Op;
    struct Case {
        const char* what;
        Op op;
        int error;
    };
    const Case cases[] = {
        {"the new file", Op::Create, EACCES},
        {"its bytes", Op::Write, ENOSPC},
        {"its flush", Op::Flush, EIO},
        {"its name", Op::Rename, EXDEV},
    };
    for (const Case& c : cases) {
        for (const int places : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (places == 2 ? ", in both places" : ""));
            fs::remove_all(state);
            EXPECT_EQ(Start({"Tiles"}, Edit), 255);
            for (int k = 0; k < places; ++k) host::files::InjectFault(c.op, c.error);
            if (places == 1) {
                EXPECT_EQ(EndNow(), Kept(StateFile("Tiles.set.save")));
                EXPECT_TRUE(fs::is_regular_file(StateFile("Tiles.set.save")));
            } else {
                EXPECT_EQ(EndNow(), "tiledit: the unsaved tiles could not be written to Tiles.set.save nor in " +
                                        state + "/tiledit/\n");
                std::error_code error;
                EXPECT_TRUE(fs::is_empty(state + "/tiledit", error)) << "no new file left in the state folder";
            }
            EXPECT_EQ(Entries(dir.path), std::set<std::string>{"Tiles.set"}) << "no new file left beside the set";
            host::files::ClearFaults();
            Release();
        }
    }
}

}  // namespace
