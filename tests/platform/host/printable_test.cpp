// The one rule for showing a name or value from outside on a terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/printable.h"

namespace {

TEST(Printable, ControlCharactersBecomeOneQuestionMarkEach) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain.set", "plain.set"},
        {"a\nb", "a?b"},
        {"\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},
        {std::string("a\0b", 3), "a?b"},
        {"\t\r\x7f", "???"},
        {"\xc2\x9b" "31m", "?31m"},          // CSI as UTF-8 (U+009B)
        {"\x9b" "31m", "?31m"},              // CSI as the 8-bit terminal's byte
        {"\xc2\x80\xc2\x9f", "??"},          // the ends of the C1 range
        {"caf\xc3\xa9 \xc2\xa0\xe2\x82\xac", "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac"},  // é, no-break space, €
        {"\xe9t\xe9", "\xe9t\xe9"},          // Latin-1 bytes are no controls
        {"end\xc2", "end\xc2"},              // a lead byte cut off at the end
    };
    for (const auto& c : cases) EXPECT_EQ(host::Printable(c.text), c.shown) << testing::PrintToString(c.text);
}

}  // namespace
