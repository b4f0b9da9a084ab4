// What a signal handler writes with: a text in fixed memory that says when
// it was cut (so that a cut name is never used), and the file calls that
// never replace a taken name unless asked and fail as an injected fault asks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/files.h"
#include "platform/host/fixedtext.h"
#include "platform/host/signalsafe.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FixedText, SaysWhenItWasCutAndCarriesThatOn) {
    struct Case {
        const char* what;
        const char* first;
        unsigned long number;
        const char* text;
        bool fits;
    };
    // Room for 7 bytes and the closing zero.
    const Case cases[] = {
        {"fits", "ab", 123, "ab123", true},
        {"fills the room", "abcd", 123, "abcd123", true},
        {"one over", "abcde", 123, "abcde12", false},
        {"a zero", "", 0, "0", true},
        {"the largest number cut", "", 18446744073709551615ul, "1844674", false},
    };
    for (const Case& c : cases) {
        host::FixedText<8> text;
        text.Add(c.first);
        text.Number(c.number);
        EXPECT_STREQ(text.bytes, c.text) << c.what;
        EXPECT_EQ(text.length, std::string(c.text).size()) << c.what;
        EXPECT_EQ(text.fits, c.fits) << c.what;
        // Whatever is added to, a cut part cuts the whole.
        host::FixedText<64> whole;
        whole.Add("/");
        whole.Add(text);
        EXPECT_EQ(whole.fits, c.fits) << c.what;
        text.Clear();
        EXPECT_TRUE(text.fits && text.length == 0 && text.bytes[0] == '\0') << c.what;
    }
}

TEST(SignalSafeCalls, ARenameKeepsATakenNameUnlessAskedAndEachCallFailsAsInjected) {
    TempDir dir;
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    WriteFile("new", Bytes(3, 1));
    WriteFile("taken", Bytes(2, 2));
    EXPECT_EQ(host::RenameIn(folder, "new", "taken", host::Replace::Keep), EEXIST);
    EXPECT_EQ(ReadFile("taken"), Bytes(2, 2));
    EXPECT_EQ(host::RenameIn(folder, "new", "free", host::Replace::Keep), 0);
    EXPECT_EQ(ReadFile("free"), Bytes(3, 1));
    EXPECT_EQ(host::RenameIn(folder, "free", "taken", host::Replace::Over), 0);
    EXPECT_EQ(ReadFile("taken"), Bytes(3, 1));

    using host::files::Op;
    host::files::TemporaryNameText name;
    int fd = -1;
    host::files::InjectFault(Op::Create, EACCES);
    EXPECT_EQ(host::MakeTemporary(folder, "taken", 0600, name, fd), EACCES);
    EXPECT_EQ(fd, -1);
    ASSERT_EQ(host::MakeTemporary(folder, "taken", 0600, name, fd), 0);
    EXPECT_TRUE(host::files::IsTemporaryName(name, "taken")) << name;
    host::files::InjectFault(Op::Write, ENOSPC);
    EXPECT_EQ(host::WriteAll(fd, "abc", 3), ENOSPC);
    EXPECT_EQ(host::WriteAll(fd, "abc", 3), 0);
    host::files::InjectFault(Op::Flush, EIO);
    EXPECT_EQ(host::FlushFile(fd), EIO);
    EXPECT_EQ(host::FlushFile(fd), 0);
    host::files::InjectFault(Op::Rename, EXDEV);
    EXPECT_EQ(host::RenameIn(folder, name, "made", host::Replace::Keep), EXDEV);
    EXPECT_EQ(host::RenameIn(folder, name, "made", host::Replace::Keep), 0);
    EXPECT_EQ(ReadFile("made"), (Bytes{'a', 'b', 'c'}));
    close(fd);
    close(folder);
    host::files::ClearFaults();
}

}  // namespace
