// Whether the window module points Xlib at a compiled Compose table of its
// own, and the folder it makes for it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/window/compose_cache.h"

namespace {

using window::sdl::compose::FolderFor;
using window::sdl::compose::MakeOwnFolder;
using window::sdl::compose::Surroundings;
using window::sdl::compose::UseOwnCache;

// One row of the table: what the process would find around it, and the folder FolderFor has to
// answer with.
struct Case {
    const char* what;
    Surroundings given;
    const char* folder;  // "" : Xlib is left alone
};

TEST(ComposeCacheTest, FolderOnlyWhereXlibWouldKeepNoTableOfItsOwn) {
    // Starts from a plain user with a home and applies one change, so each row below states only
    // what sets it apart. The change must take its argument by reference, or it would alter a
    // copy.
    auto with = [](auto change) {
        Surroundings s;
        s.home = "/home/ann";
        change(s);
        return s;
    };
    // A cache folder alone is not enough: without an absolute home the answer is no folder, even
    // when cacheHome is good. A relative cacheHome, in contrast, is passed over and the home is
    // used.
    const Case cases[] = {
        {"a user with a home", with([](Surroundings&) {}), "/home/ann/.cache/tiledit/compose"},
        {"the cache folder named", with([](Surroundings& s) { s.cacheHome = "/var/ann"; }),
         "/var/ann/tiledit/compose"},
        {"a relative cache folder is no cache folder", with([](Surroundings& s) { s.cacheHome = "cache"; }),
         "/home/ann/.cache/tiledit/compose"},
        {"the user's own XCOMPOSECACHE", with([](Surroundings& s) { s.cacheVariable = "/elsewhere"; }), ""},
        {"an empty XCOMPOSECACHE is the user's too", with([](Surroundings& s) { s.cacheVariable = ""; }), ""},
        {"root", with([](Surroundings& s) { s.privileged = true; }), ""},
        {"no home", with([](Surroundings& s) { s.home = nullptr; }), ""},
        {"an empty home", with([](Surroundings& s) { s.home = ""; }), ""},
        {"a relative home", with([](Surroundings& s) { s.home = "ann"; }), ""},
        {"no home, though a cache folder", with([](Surroundings& s) { s.home = nullptr; s.cacheHome = "/c"; }),
         ""},
        {"~/.compose-cache there", with([](Surroundings& s) { s.homeCacheThere = true; }), ""},
        {"the system's tables there", with([](Surroundings& s) { s.systemCacheThere = true; }), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderFor(c.given), c.folder) << c.what;
}

// Gives each test a folder tree of its own, named by process id so that test processes running
// side by side do not meet. Only home is made in it; whatever lies below is left for
// MakeOwnFolder.
class ComposeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("compose-" + std::to_string(::getpid()));
        // Process ids come round again, so a run that was cut short may have left a tree of this
        // name.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "home");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static unsigned Mode(const std::filesystem::path& p) {
        struct stat st{};
        ::stat(p.c_str(), &st);
        // st_mode also carries the file type; the mask keeps the permission bits.
        return st.st_mode & 07777;
    }

    std::filesystem::path root;
};

TEST_F(ComposeFolderTest, MakesTheMissingFoldersForTheUserAlone) {
    const std::filesystem::path folder = root / "home/.cache/tiledit/compose";
    ASSERT_TRUE(MakeOwnFolder(folder));
    // Every level that was missing is checked, not just the last. 077 picks the bits of group and
    // others: 0700 leaves 0, while 0755 would leave 055.
    for (const auto& made : {root / "home/.cache", root / "home/.cache/tiledit", folder})
        EXPECT_EQ(Mode(made) & 077, 0u) << made;
    EXPECT_TRUE(MakeOwnFolder(folder)) << "a second run takes the folder that is there";
}

TEST_F(ComposeFolderTest, MakesNoHome) {
    EXPECT_FALSE(MakeOwnFolder(root / "gone/.cache/tiledit/compose"));
    // A refusal must also leave nothing behind: the missing home is not made on the way.
    EXPECT_FALSE(std::filesystem::exists(root / "gone"));
}

TEST_F(ComposeFolderTest, RefusesAFolderXlibWouldRefuse) {
    std::ofstream(root / "home/.cache") << "a file in the way";
    EXPECT_FALSE(MakeOwnFolder(root / "home/.cache/tiledit/compose"));

    const std::filesystem::path shared = root / "shared/tiledit/compose";
    // The folder is made first and its mode set afterwards, because the umask would trim the mode
    // at creation. The group's write bit in 0775 is what gets it refused.
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 0775);
    EXPECT_FALSE(MakeOwnFolder(shared)) << "a folder others may write to";
}

// The process's own environment: the variable is set only where the user
// set none, and only for a user whose table Xlib would keep.
TEST_F(ComposeFolderTest, SetsTheVariableOnlyWhereTheUserSetNone) {
    const char* before = std::getenv("XCOMPOSECACHE");
    // Copied at once, because setenv and unsetenv may invalidate the pointer that getenv returned.
    // The flag keeps an unset variable apart from an empty one for the restore at the end.
    const std::string kept = before != nullptr ? before : "";
    const bool had = before != nullptr;
    // With HOME moved into the test's tree and XDG_CACHE_HOME cleared, the expected folder follows
    // from this path alone and the real user's cache is not touched.
    const std::string home = root / "home";
    const char* oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");

    ::setenv("XCOMPOSECACHE", "/the/user's", 1);
    UseOwnCache();
    EXPECT_STREQ(std::getenv("XCOMPOSECACHE"), "/the/user's");
    // With the variable already set, no folder is made either.
    EXPECT_FALSE(std::filesystem::exists(home + "/.cache"));

    ::unsetenv("XCOMPOSECACHE");
    UseOwnCache();
    const char* set = std::getenv("XCOMPOSECACHE");
    std::error_code error;
    // is_empty returns false on an error, so the error has to be looked at as well, and after the
    // call: a system folder that does not exist counts as no tables.
    const bool systemTables = !std::filesystem::is_empty(window::sdl::compose::SystemCacheFolder, error) && !error;
    // The right outcome depends on who runs the test and on what machine, so both are worked out
    // here instead of being assumed.
    if (::geteuid() == 0 || systemTables) {
        EXPECT_EQ(set, nullptr) << "Xlib keeps no table of root's, and takes the system's first";
    } else {
        // Stops before a null pointer reaches std::string.
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(std::string(set), home + "/.cache/tiledit/compose");
        EXPECT_TRUE(std::filesystem::is_directory(set));
    }

    if (had) ::setenv("XCOMPOSECACHE", kept.c_str(), 1); else ::unsetenv("XCOMPOSECACHE");
    // oldHome is only compared with null by now; the text comes from the copy.
    if (oldHome != nullptr) ::setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
