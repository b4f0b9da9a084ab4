// The bounded whole-file reader: what it gives for each kind of name, and
// that a file is never taken beyond the limit, whatever size it claims.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/wholefile.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"

using host::files::WholeFile;
using testing_support::Bytes;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct Case {
    const char* label;
    std::string name;  // in the test's folder, made by Make
    std::uint64_t limit;
    WholeFile::Status status;
    int error;            // for NotRegular and Failed
    std::uint64_t size;   // for TooBig; the bytes' count for Read
};

void Make(const TempDir& dir) {
    WriteFile(dir.File("empty"), {});
    WriteFile(dir.File("ten"), Bytes(10, 'x'));
    // Beyond one read's chunk, so that the end is found by a later read.
    WriteFile(dir.File("big"), Bytes(200000, 'y'));
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);  // no writer: an open would wait
}

TEST(WholeFile, EachKindOfName) {
    TempDir dir;
    Make(dir);
    using S = WholeFile::Status;
    const std::vector<Case> cases = {
        {"empty file", "empty", 10, S::Read, 0, 0},
        {"exactly the limit", "ten", 10, S::Read, 0, 10},
        {"one byte over", "ten", 9, S::TooBig, 0, 10},
        {"several reads", "big", 200000, S::Read, 0, 200000},
        {"far over", "big", 1000, S::TooBig, 0, 200000},
        {"folder", "folder", 1000, S::NotRegular, EISDIR, 0},
        {"FIFO", "fifo", 1000, S::NotRegular, EINVAL, 0},
        {"missing", "nothere", 1000, S::Failed, ENOENT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WholeFile got = host::files::ReadWhole(dir.File(c.name), c.limit);
        EXPECT_EQ(got.status, c.status);
        if (c.status == S::Read) {
            EXPECT_EQ(got.bytes.size(), c.size);
            EXPECT_TRUE(host::files::SystemReason(got).empty());
        } else {
            EXPECT_TRUE(got.bytes.empty());
        }
        if (c.status == S::TooBig) EXPECT_EQ(got.size, c.size);
        if (c.status == S::NotRegular || c.status == S::Failed) {
            EXPECT_EQ(got.error, c.error);
            EXPECT_EQ(host::files::SystemReason(got), std::strerror(c.error));
        }
    }
}

// A file that says it is empty (as /proc's do) is read to its end, and
// stopped one byte past the limit when it holds more.
TEST(WholeFile, TheSizeClaimedIsOnlyAHint) {
    const WholeFile whole = host::files::ReadWhole("/proc/self/status", 1 << 20);
    ASSERT_EQ(whole.status, WholeFile::Status::Read);
    EXPECT_NE(std::string(whole.bytes.begin(), whole.bytes.end()).find("Name:"), std::string::npos);

    const WholeFile cut = host::files::ReadWhole("/proc/self/status", 16);
    EXPECT_EQ(cut.status, WholeFile::Status::TooBig);
    EXPECT_EQ(cut.size, 17u);
    EXPECT_TRUE(cut.bytes.empty());
}

// The faults that tests inject into the file services reach the reader: on
// the open, on the first read and on a read after the first chunk.
TEST(WholeFile, InjectedFaults) {
    TempDir dir;
    Make(dir);
    struct Fault {
        const char* label;
        host::files::Op op;
        int error;
        int after;
    };
    for (const Fault& f : {Fault{"open", host::files::Op::Open, EACCES, 0}, Fault{"first read", host::files::Op::Read, EIO, 0},
                           Fault{"a later read", host::files::Op::Read, EIO, 1}}) {
        SCOPED_TRACE(f.label);
        host::files::InjectFault(f.op, f.error, f.after);
        const WholeFile got = host::files::ReadWhole(dir.File("big"), 200000);
        host::files::ClearFaults();
        EXPECT_EQ(got.status, WholeFile::Status::Failed);
        EXPECT_EQ(got.error, f.error);
        EXPECT_TRUE(got.bytes.empty());
    }
}

}  // namespace
