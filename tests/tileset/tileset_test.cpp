// The tile set in memory and its set file: loading files of every length,
// saving without ever losing the previous file, and the start-up state.
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "tileset/tileset.h"
#include "platform/host/files.h"
#include "platform/pc/testhooks.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Bytes;
using testing_support::HeadlessPc;
using testing_support::ReadFile;
using testing_support::RunUntilEnd;
using testing_support::TempDir;
using testing_support::WriteFile;

std::set<std::string> FolderContents(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The pixels in memory before a load: every byte differs from the file's.
std::uint8_t Before(int offset) { return static_cast<std::uint8_t>(offset * 7 + offset / 400 * 31 + 5); }
std::uint8_t InFile(int offset) { return offset < 8000 ? static_cast<std::uint8_t>(Before(offset) ^ 0x80) : 0xEE; }

Bytes FileOf(int bytes) {
    Bytes b(static_cast<std::size_t>(bytes));
    for (int k = 0; k < bytes; ++k) b[k] = InFile(k);
    return b;
}

Bytes Memory() {
    Bytes b;
    for (const auto* tile : tileset::TileSet) b.insert(b.end(), tile->begin(), tile->end());
    return b;
}

void SetMemory(const Bytes& b) {
    for (int t = 0; t < tileset::TileCount; ++t)
        std::copy_n(b.begin() + t * tileset::TileBytes, tileset::TileBytes, tileset::TileSet[t]->begin());
}

Bytes MemoryPattern(int salt) {
    Bytes b(tileset::SetFileBytes);
    for (int k = 0; k < tileset::SetFileBytes; ++k) b[k] = static_cast<std::uint8_t>(k * 3 + salt);
    return b;
}

struct TileSetTest : ::testing::Test {
    HeadlessPc pc;
    TempDir dir;
    void SetUp() override {
        tileset::AllocateTileSet();
        tileset::SetName = "Tiles";
    }
    void TearDown() override {
        host::files::ClearFaults();
        tileset::ReleaseTileSet();
        tileset::SetName = "Default";
    }
    std::string SetFile() const { return dir.File("Tiles.set"); }
};

TEST_F(TileSetTest, StartsWithTwentyClearedBlocksOnTileZero) {
    // Dirty blocks given back to the heap are likely to come back dirty.
    for (auto* tile : tileset::TileSet) tile->fill(0xAB);
    tileset::ReleaseTileSet();
    tileset::CurrentTile = 7;
    tileset::AllocateTileSet();

    EXPECT_EQ(tileset::CurrentTile, 0);
    std::set<const tileset::Tile*> blocks;
    for (const auto* tile : tileset::TileSet) {
        ASSERT_NE(tile, nullptr);
        blocks.insert(tile);
        EXPECT_TRUE(std::all_of(tile->begin(), tile->end(), [](std::uint8_t p) { return p == 0; }));
    }
    EXPECT_EQ(blocks.size(), 20u);
}

TEST(TileSetMemory, NoMemoryForABlockIsFatalStop203) {
    HeadlessPc pc;
    pc::FailAllocation(6);
    EXPECT_EQ(RunUntilEnd([] { tileset::AllocateTileSet(); }), 203);
    EXPECT_NE(pc.record.console.find("Runtime error 203 at "), std::string::npos);
    for (int t = 0; t < 6; ++t) pc::Release(reinterpret_cast<std::uint8_t*>(tileset::TileSet[t]));
    tileset::TileSet.fill(nullptr);
}

TEST_F(TileSetTest, FillTileChangesOnlyTheCurrentTile) {
    tileset::CurrentTile = 5;
    tileset::FillTile(9);
    for (int t = 0; t < 20; ++t) {
        const std::uint8_t want = t == 5 ? 9 : 0;
        EXPECT_TRUE(std::all_of(tileset::TileSet[t]->begin(), tileset::TileSet[t]->end(),
                                [want](std::uint8_t p) { return p == want; }))
            << "tile " << t;
    }
}

// The recovery file's look and the rescue take the tiles as one set and ask
// whether it is still what they have: a change of any one byte, at either
// end of a word or of a tile, is seen; during a change the tiles of before
// it are the ones given.
TEST_F(TileSetTest, WholeTilesAndTheirComparisonsSeeEveryByte) {
    const Bytes pattern = MemoryPattern(3);
    SetMemory(pattern);
    tileset::NoteStored();
    std::array<std::uint8_t, tileset::SetFileBytes> set{};
    ASSERT_TRUE(tileset::WholeTiles(set.data()));
    EXPECT_EQ(Bytes(set.begin(), set.end()), pattern);
    EXPECT_TRUE(tileset::WholeTilesAre(set.data()));
    EXPECT_FALSE(tileset::DiffersFromStored(set.data()));
    for (int at : {0, 7, 8, 399, 400, 4003, 7999}) {
        Bytes changed = pattern;
        changed[at] ^= 1;
        SetMemory(changed);
        EXPECT_FALSE(tileset::WholeTilesAre(set.data())) << "byte " << at;
        EXPECT_TRUE(tileset::DiffersFromStored()) << "byte " << at;
        std::array<std::uint8_t, tileset::SetFileBytes> other = set;
        other[at] ^= 1;
        EXPECT_TRUE(tileset::DiffersFromStored(other.data())) << "byte " << at;
        // In the middle of a change the tiles of before it count.
        SetMemory(pattern);
        tileset::BeginChange();
        SetMemory(changed);
        EXPECT_TRUE(tileset::WholeTilesAre(set.data())) << "byte " << at;
        ASSERT_TRUE(tileset::WholeTiles(other.data()));
        EXPECT_EQ(other, set) << "byte " << at;
        tileset::EndChange();
        EXPECT_FALSE(tileset::WholeTilesAre(set.data())) << "byte " << at;
        SetMemory(pattern);
    }
    tileset::Tile* const kept = tileset::TileSet[19];
    tileset::TileSet[19] = nullptr;
    EXPECT_FALSE(tileset::WholeTilesAre(set.data()));
    EXPECT_FALSE(tileset::WholeTiles(set.data()));
    tileset::TileSet[19] = kept;
}

enum class Place { File, Missing, ReadOnly, NoFolder, Fifo, Folder, Device };

struct LoadCase {
    const char* label;
    Place place;
    int bytes;  // length of the file on disk
    bool found;
};

// Each file covers the pixels it holds, from tile 0 on; the rest keep what
// they had. Bytes past the 20 tiles are never read. A set is read only:
// one without any write bit loads. Only a regular file is a set: a FIFO
// without a writer would hold the load for ever, a device would give its
// endless bytes.
TEST_F(TileSetTest, LoadReplacesWhatTheFileCoversAndNothingElse) {
    const LoadCase cases[] = {
        {"whole set", Place::File, 8000, true},
        {"a tile too many", Place::File, 8400, true},
        {"two and a half tiles", Place::File, 1000, true},
        {"one byte", Place::File, 1, true},
        {"empty", Place::File, 0, true},
        {"missing", Place::Missing, 0, false},
        {"read-only", Place::ReadOnly, 8000, true},
        {"no such folder", Place::NoFolder, 0, false},
        {"FIFO", Place::Fifo, 0, false},
        {"folder", Place::Folder, 0, false},
        {"device", Place::Device, 0, false},
    };
    Bytes before(8000);
    for (int k = 0; k < 8000; ++k) before[k] = Before(k);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(SetFile());
        tileset::SetName = c.place == Place::NoFolder ? "nowhere/Tiles" : "Tiles";
        if (c.place == Place::File || c.place == Place::ReadOnly) WriteFile(SetFile(), FileOf(c.bytes));
        if (c.place == Place::ReadOnly) chmod(SetFile().c_str(), 0444);
        if (c.place == Place::Fifo) {
            ASSERT_EQ(mkfifo(SetFile().c_str(), 0644), 0);
        }
        if (c.place == Place::Folder) std::filesystem::create_directory(SetFile());
        // The zero device (1, 5): 8000 zero bytes if it were read.
        if (c.place == Place::Device && mknod(SetFile().c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
            std::cout << "[ skipped  ] " << c.label << ": no device node can be made here\n";
            continue;
        }
        SetMemory(before);
        tileset::CurrentTile = 3;

        bool found = !c.found;
        tileset::LoadSet(found);

        EXPECT_EQ(found, c.found);
        EXPECT_EQ(tileset::CurrentTile, 3);
        const int covered = c.found ? std::min(c.bytes, 8000) : 0;
        const Bytes now = Memory();
        for (int k = 0; k < 8000; ++k) {
            if (now[k] != (k < covered ? InFile(k) : Before(k))) {
                ADD_FAILURE() << "tile " << k / 400 << " pixel " << k % 400 << " is " << int(now[k]);
                break;
            }
        }
        if (c.place == Place::File || c.place == Place::ReadOnly) {
            EXPECT_EQ(ReadFile(SetFile()), FileOf(c.bytes));
        }
        chmod(SetFile().c_str(), 0644);
    }
}

TEST_F(TileSetTest, SaveThenLoadGivesBackEveryByteValue) {
    Bytes all(8000);
    for (int k = 0; k < 8000; ++k) all[k] = static_cast<std::uint8_t>(k * 257 / 400 + k);  // every value, often
    ASSERT_EQ(std::set<std::uint8_t>(all.begin(), all.end()).size(), 256u);
    SetMemory(all);

    bool saved = false;
    tileset::SaveSet(saved);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadFile(SetFile()), all);  // tile 0 first, no header

    SetMemory(Bytes(8000, 0x55));
    bool found = false;
    tileset::LoadSet(found);
    EXPECT_TRUE(found);
    EXPECT_EQ(Memory(), all);
}

// --- The save in every file situation ------------------------------------------------

// One entry of a folder tree as lstat sees it: the save must change only
// the file it writes, and that one only in its bytes.
struct Entry {
    mode_t type;
    ino_t inode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
    Bytes bytes;       // regular files
    std::string link;  // symbolic links
    std::map<std::string, std::string> attributes;  // extended: access lists and the rest
    bool operator==(const Entry&) const = default;
};

std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    const ssize_t size = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size;) {
        const std::string name(names + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        char value[4096];
        const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        attributes[name] = length >= 0 ? std::string(value, static_cast<std::size_t>(length)) : "?";
    }
    return attributes;
}

std::string Describe(const Entry& e) {
    std::ostringstream out;
    out << "type " << std::oct << e.type << " mode " << e.mode << std::dec << " inode " << e.inode << " owner "
        << e.owner << ":" << e.group << " links " << e.links << " " << e.bytes.size() << " bytes" << " link '"
        << e.link << "'";
    for (const auto& [name, value] : e.attributes) out << " " << name << "(" << value.size() << ")";
    return out.str();
}

using Tree = std::map<std::string, Entry>;

Tree Snapshot() {
    Tree tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(".")) {
        if (item.path().filename() == "disk.img") continue;  // a loop device's image: the disk itself
        struct stat st {};
        lstat(item.path().c_str(), &st);
        Entry e{st.st_mode & S_IFMT, st.st_ino, st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink, {}, {}, {}};
        if (S_ISREG(st.st_mode)) e.bytes = ReadFile(item.path()).value_or(Bytes{});
        if (S_ISLNK(st.st_mode)) e.link = std::filesystem::read_symlink(item.path()).string();
        e.attributes = AttributesOf(item.path());
        tree[item.path().lexically_relative(".").string()] = e;
    }
    return tree;
}

// Who saves: whoever runs the tests, root only, or a user without
// privileges (nobody, when the tests run as root).
enum class Runs { AsTester, AsRoot, Unprivileged };

struct Runner {
    bool drop = false;  // to uid/gid, in the child that saves
    uid_t uid = geteuid();
    gid_t gid = getegid();
};

// The save runs in a child of its own: it can be another user or under a
// file size limit there, and a save that waits on a FIFO cannot hold the
// suite (the alarm ends it). Returns the wait status: exit 1 saved, 0 not.
int SaveInChild(const Runner& runner, rlim_t sizeLimit) {
    const Bytes tiles = Memory();
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(120);
        umask(022);
        const struct rlimit limit {sizeLimit, sizeLimit};
        if (sizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        if (runner.drop && (setgroups(0, nullptr) != 0 || setgid(runner.gid) != 0 || setuid(runner.uid) != 0)) _exit(3);
        bool saved = false;
        tileset::SaveSet(saved);
        _exit((saved ? 1 : 0) | (Memory() == tiles ? 0 : 2));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void MakeFile(const std::string& name, const Bytes& bytes, mode_t mode) {
    WriteFile(name, bytes);
    chmod(name.c_str(), mode);
}

struct SaveSituation {
    const char* label;
    const char* setName;
    Runs runs;
    // Builds the situation in an empty folder; false when it cannot be made here.
    std::function<bool(const Runner&)> make;
    const char* written;  // the file that holds the tiles afterwards; nullptr: saved = false
    bool sameFile;        // written in place: the old file (inode) itself
    rlim_t sizeLimit = RLIM_INFINITY;
    std::function<void()> undo = [] {};  // takes down what make mounted
};

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A small ext2 file system on a loop device, mounted on "small": ext2 cannot
// reserve room (fallocate), so an in-place write meets a full disk half way.
// `room` bytes stay free on it after old.set is made there.
bool SmallDisk(const Bytes& old, std::size_t room) {
    if (geteuid() != 0 || !Shell("command -v mkfs.ext2")) return false;
    if (!Shell("truncate -s 1M disk.img && mkfs.ext2 -q -F -m 0 -b 4096 disk.img")) return false;
    std::filesystem::create_directory("small");
    if (!Shell("mount -o loop disk.img small")) {
        std::filesystem::remove("disk.img");
        std::filesystem::remove("small");
        return false;
    }
    MakeFile("small/Tiles.set", old, 0644);
    // The filler takes every free block but the room asked for.
    {
        std::ofstream filler("small/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    std::filesystem::resize_file("small/filler", std::filesystem::file_size("small/filler") - room);
    sync();
    return true;
}

void TakeDownSmallDisk() {
    Shell("umount small");
    std::filesystem::remove("small");
    std::filesystem::remove("disk.img");
}

// A save writes the tiles into the file that the name means and changes
// nothing else: the file keeps its inode where anything depends on it, its
// owner, group, mode and links; links stay links; what is not a regular
// file, or may not be written, is left exactly as it was; and no temporary
// file stays behind.
TEST_F(TileSetTest, SaveKeepsTheFileItselfInEverySituation) {
    const Bytes old = FileOf(8000);
    const std::string longName = std::string(251, 'n') + ".set";  // 255 bytes, the longest name
    auto nothing = [](const Runner&) { return true; };
    auto plain = [old](mode_t mode) {
        return [old, mode](const Runner&) {
            MakeFile("Tiles.set", old, mode);
            return true;
        };
    };
    auto hardLinked = [old](const Runner&) {
        MakeFile("Tiles.set", old, 0644);
        return link("Tiles.set", "other.set") == 0;
    };
    const SaveSituation cases[] = {
        {"a new file", "Tiles", Runs::AsTester, nothing, "Tiles.set", false},
        {"a longer file", "Tiles", Runs::AsTester,
         [](const Runner&) {
             MakeFile("Tiles.set", Bytes(10000, 0x33), 0644);
             return true;
         },
         "Tiles.set", false},
        {"a private file", "Tiles", Runs::AsTester, plain(0600), "Tiles.set", false},
        {"a file without write bits", "Tiles", Runs::AsTester, plain(0444), nullptr, false},
        {"no such folder", "nowhere/Tiles", Runs::AsTester, nothing, nullptr, false},
        {"a folder in the name", "sub/Tiles", Runs::AsTester,
         [](const Runner&) { return std::filesystem::create_directory("sub"); }, "sub/Tiles.set", false},
        {"a hard link", "Tiles", Runs::AsTester, hardLinked, "Tiles.set", true},
        {"another user's file, as root", "Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("Tiles.set", old, 0640);
             return chown("Tiles.set", 65534, 65534) == 0;
         },
         "Tiles.set", false},
        {"a link to a file", "Tiles", Runs::AsTester,
         [old](const Runner&) {
             std::filesystem::create_directory("store");
             MakeFile("store/real.set", old, 0644);
             return symlink("store/real.set", "Tiles.set") == 0;
         },
         "store/real.set", false},
        {"a link to a missing file", "Tiles", Runs::AsTester,
         [](const Runner&) {
             std::filesystem::create_directory("store");
             return symlink("store/new.set", "Tiles.set") == 0;
         },
         "store/new.set", false},
        {"a link to a name of 255 bytes", "Tiles", Runs::AsTester,
         [old, longName](const Runner&) {
             MakeFile(longName, old, 0644);
             return symlink(longName.c_str(), "Tiles.set") == 0;
         },
         longName.c_str(), false},
        {"a FIFO", "Tiles", Runs::AsTester, [](const Runner&) { return mkfifo("Tiles.set", 0644) == 0; }, nullptr,
         false},
        {"a link to a device", "Tiles", Runs::AsTester,
         [](const Runner&) {
             std::filesystem::create_directory("dev");
             return mknod("dev/zero", S_IFCHR | 0666, makedev(1, 5)) == 0 && symlink("dev/zero", "Tiles.set") == 0;
         },
         nullptr, false},
        {"a folder", "Tiles", Runs::AsTester,
         [](const Runner&) { return std::filesystem::create_directory("Tiles.set"); }, nullptr, false},
        {"a folder the user may not write", "ro/Tiles", Runs::Unprivileged,
         [old](const Runner& runner) {
             chmod(".", 0755);
             std::filesystem::create_directory("ro");
             MakeFile("ro/Tiles.set", old, 0644);
             if (runner.drop && chown("ro/Tiles.set", runner.uid, runner.gid) != 0) return false;
             chmod("ro", 0555);
             return runner.drop || access("ro", W_OK) != 0;
         },
         "ro/Tiles.set", true},
        {"another user's file in a folder the user may write", "shared/Tiles", Runs::Unprivileged,
         [old](const Runner& runner) {
             chmod(".", 0755);
             std::filesystem::create_directory("shared");
             chmod("shared", 0777);
             MakeFile("shared/Tiles.set", old, 0644);
             return runner.drop;  // only root can make a file of someone else
         },
         nullptr, false},
        {"past the file size limit", "Tiles", Runs::AsTester, plain(0644), nullptr, false, 4000},
        {"a hard link past the file size limit", "Tiles", Runs::AsTester, hardLinked, nullptr, false, 4000},
        {"extended attributes", "Tiles", Runs::AsTester,
         [old](const Runner&) {
             MakeFile("Tiles.set", old, 0644);
             return setxattr("Tiles.set", "user.origin", "scan", 4, 0) == 0;
         },
         "Tiles.set", false},
        {"an access list of its own", "Tiles", Runs::AsTester,
         [old](const Runner&) {
             MakeFile("Tiles.set", old, 0640);
             return Shell("setfacl -m u:nobody:r,g:nogroup:rw Tiles.set");
         },
         "Tiles.set", false},
        {"a private file in a folder whose default access list lets others in", "acl/Tiles", Runs::AsTester,
         [old](const Runner&) {
             std::filesystem::create_directory("acl");
             MakeFile("acl/Tiles.set", old, 0640);
             return Shell("setfacl -d -m u:nobody:rwx acl");
         },
         "acl/Tiles.set", false},
        {"a file mounted over the name", "Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("Tiles.set", Bytes{}, 0644);
             MakeFile("shared.set", old, 0644);
             return mount("shared.set", "Tiles.set", nullptr, MS_BIND, nullptr) == 0;
         },
         "Tiles.set", true, RLIM_INFINITY, [] { umount("Tiles.set"); }},
        {"a file of another file system mounted over the name", "Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("Tiles.set", Bytes{}, 0644);
             return SmallDisk(old, 20000) && mount("small/Tiles.set", "Tiles.set", nullptr, MS_BIND, nullptr) == 0;
         },
         "Tiles.set", true, RLIM_INFINITY,
         [] {
             umount("Tiles.set");
             TakeDownSmallDisk();
         }},
        {"a hard link on a disk that cannot reserve room, with room", "small/Tiles", Runs::AsRoot,
         [old](const Runner&) { return SmallDisk(Bytes(1000, 0x44), 20000) && link("small/Tiles.set", "small/other.set") == 0; },
         "small/Tiles.set", true, RLIM_INFINITY, TakeDownSmallDisk},
        {"a hard link on a full disk that cannot reserve room", "small/Tiles", Runs::AsRoot,
         [old](const Runner&) { return SmallDisk(Bytes(1000, 0x44), 0) && link("small/Tiles.set", "small/other.set") == 0; },
         nullptr, false, RLIM_INFINITY, TakeDownSmallDisk},
        {"a file on a full disk that cannot reserve room", "small/Tiles", Runs::AsRoot,
         [old](const Runner&) { return SmallDisk(Bytes(1000, 0x44), 0); }, nullptr, false, RLIM_INFINITY,
         TakeDownSmallDisk},
        {"another user's link in a sticky folder that everyone may write", "tmp/Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("precious.set", old, 0644);
             std::filesystem::create_directory("tmp");
             chmod("tmp", 01777);
             return symlink("../precious.set", "tmp/Tiles.set") == 0 && lchown("tmp/Tiles.set", 65534, 65534) == 0;
         },
         nullptr, false},
        {"the caller's own link in a sticky folder", "tmp/Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("precious.set", old, 0644);
             std::filesystem::create_directory("tmp");
             chmod("tmp", 01777);
             return symlink("../precious.set", "tmp/Tiles.set") == 0;
         },
         "precious.set", false},
        {"the folder owner's link in a sticky folder", "tmp/Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("precious.set", old, 0666);
             std::filesystem::create_directory("tmp");
             chmod("tmp", 01777);
             return chown("tmp", 65534, 65534) == 0 && symlink("../precious.set", "tmp/Tiles.set") == 0 &&
                    lchown("tmp/Tiles.set", 65534, 65534) == 0;
         },
         "precious.set", false},
        {"another user's link in a sticky folder only its owner may write", "tmp/Tiles", Runs::AsRoot,
         [old](const Runner&) {
             MakeFile("precious.set", old, 0644);
             std::filesystem::create_directory("tmp");
             chmod("tmp", 01775);
             return symlink("../precious.set", "tmp/Tiles.set") == 0 && lchown("tmp/Tiles.set", 65534, 65534) == 0;
         },
         "precious.set", false},
    };
    const bool root = geteuid() == 0;
    const struct passwd* nobody = getpwnam("nobody");
    SetMemory(MemoryPattern(6));
    const Bytes tiles = Memory();

    for (const SaveSituation& c : cases) {
        SCOPED_TRACE(c.label);
        Runner runner;
        if (c.runs == Runs::AsRoot && !root) {
            std::cout << "[ skipped  ] " << c.label << ": needs root\n";
            continue;
        }
        if (c.runs == Runs::Unprivileged && root) {
            if (nobody == nullptr) {
                std::cout << "[ skipped  ] " << c.label << ": no user nobody to run as\n";
                continue;
            }
            runner = Runner{true, nobody->pw_uid, nobody->pw_gid};
        }
        TempDir folder;
        if (!c.make(runner)) {
            c.undo();
            std::cout << "[ skipped  ] " << c.label << ": the situation cannot be made here\n";
            continue;
        }
        tileset::SetName = c.setName;
        const Tree before = Snapshot();

        const int status = SaveInChild(runner, c.sizeLimit);

        const Tree after = Snapshot();
        c.undo();
        ASSERT_TRUE(WIFEXITED(status)) << "the save ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        ASSERT_NE(WEXITSTATUS(status), 3) << "the child could not become the user or take the limit";
        EXPECT_EQ(WEXITSTATUS(status) & 1, c.written != nullptr ? 1 : 0) << "saved";
        EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the tiles in memory changed";

        const std::string written = c.written != nullptr ? c.written : "";
        const auto old = before.find(written);
        for (const auto& [path, was] : before) {
            const auto now = after.find(path);
            if (now == after.end()) {
                ADD_FAILURE() << path << " is gone";
                continue;
            }
            const bool isWritten = path == written || (old != before.end() && was.inode == old->second.inode);
            if (!isWritten) {
                EXPECT_TRUE(now->second == was)
                    << path << " changed: " << Describe(was) << " -> " << Describe(now->second);
                continue;
            }
            EXPECT_EQ(now->second.type, mode_t(S_IFREG)) << path;
            EXPECT_TRUE(now->second.bytes == tiles) << path << " holds " << now->second.bytes.size() << " other bytes";
            EXPECT_EQ(now->second.owner, was.owner) << path;
            EXPECT_EQ(now->second.group, was.group) << path;
            EXPECT_EQ(now->second.mode, was.mode) << path;
            EXPECT_EQ(now->second.links, was.links) << path;
            EXPECT_TRUE(now->second.attributes == was.attributes)
                << path << ": " << Describe(was) << " -> " << Describe(now->second);
            if (c.sameFile) {
                EXPECT_EQ(now->second.inode, was.inode) << path << " is a new file";
            }
        }
        for (const auto& [path, now] : after) {
            if (before.count(path) != 0) continue;
            if (path != written) {
                ADD_FAILURE() << "stray file " << path;
                continue;
            }
            EXPECT_EQ(now.type, mode_t(S_IFREG)) << path;
            EXPECT_TRUE(now.bytes == tiles) << path;
            EXPECT_EQ(now.owner, runner.uid) << path;
            EXPECT_EQ(now.group, runner.gid) << path;
            EXPECT_EQ(now.mode, 0644u) << path << ": the usual mode under umask 022";
            EXPECT_EQ(now.links, 1u) << path;
            EXPECT_TRUE(now.attributes.empty()) << path << ": " << Describe(now);
        }
        if (!written.empty()) {
            EXPECT_EQ(after.count(written), 1u) << written << " was not made";
        }
    }
}

struct SaveFault {
    const char* label;
    host::files::Op op;
    int error;
    int afterCalls;
    bool inPlace = false;   // a hard-linked set: the file itself is written
    bool oldKept = true;    // the fault comes before any old byte is overwritten
};

// However the write goes wrong, the failure is reported, the tiles in
// memory are kept, no stray file is left, and the next save works; the
// previous set stays on disk byte for byte unless the fault came after the
// bytes were written in place.
TEST_F(TileSetTest, FailedSaveKeepsThePreviousFile) {
    using host::files::Op;
    const SaveFault cases[] = {
        {"no room for a new file", Op::Create, ENOSPC, 0},
        {"disk full while writing", Op::Write, ENOSPC, 0},
        {"device error while writing", Op::Write, EIO, 0},
        {"device error on flush", Op::Flush, EIO, 0},
        {"disk full on flush", Op::Flush, ENOSPC, 0},
        {"device error on close", Op::Close, EIO, 0},
        {"rename refused", Op::Rename, EACCES, 0},
        {"device error on rename", Op::Rename, EIO, 0},
        {"in place: open refused", Op::Open, EACCES, 0, true},
        {"in place: disk full while writing", Op::Write, ENOSPC, 0, true},
        {"in place: device error while writing", Op::Write, EIO, 0, true},
        {"in place: device error on flush", Op::Flush, EIO, 0, true, false},
        {"in place: device error on close", Op::Close, EIO, 0, true, false},
    };
    const Bytes old = FileOf(8000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(dir.File("other.set"));
        WriteFile(SetFile(), old);
        if (c.inPlace) {
            ASSERT_EQ(link(SetFile().c_str(), dir.File("other.set").c_str()), 0);
        }
        const std::set<std::string> names =
            c.inPlace ? std::set<std::string>{"Tiles.set", "other.set"} : std::set<std::string>{"Tiles.set"};
        SetMemory(MemoryPattern(5));
        host::files::ClearFaults();
        host::files::InjectFault(c.op, c.error, c.afterCalls);

        bool saved = true;
        tileset::SaveSet(saved);

        EXPECT_FALSE(saved);
        if (c.oldKept) {
            EXPECT_EQ(ReadFile(SetFile()), old);
        }
        EXPECT_EQ(Memory(), MemoryPattern(5));
        EXPECT_EQ(FolderContents(dir.path), names);

        host::files::ClearFaults();
        tileset::SaveSet(saved);
        EXPECT_TRUE(saved);
        EXPECT_EQ(ReadFile(SetFile()), MemoryPattern(5));
        if (c.inPlace) {
            EXPECT_EQ(ReadFile(dir.File("other.set")), MemoryPattern(5));
        }
    }
}

TEST_F(TileSetTest, FailedFirstSaveLeavesNoFile) {
    host::files::InjectFault(host::files::Op::Write, ENOSPC, 0);
    bool saved = true;
    tileset::SaveSet(saved);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(FolderContents(dir.path).empty());
}

}  // namespace
