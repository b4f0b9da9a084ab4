// The one scheme for the name of a new file that is to take the place of
// another: hidden, beside it, with six random letters, and within the length
// limit of a name however long the other one is. Nothing here allocates, so
// a signal handler may make one too.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace host::files {

constexpr std::size_t TemporaryNameRoom = NAME_MAX + 1;
using TemporaryNameText = char[TemporaryNameRoom];

// ".BASE.xxxxxx", BASE cut to fit, the letters from `serial`.
void TemporaryName(const char* base, std::uint32_t serial, TemporaryNameText& into);
// Whether `name` is one of those names for `base` (what a run that was
// killed before its rename leaves behind).
bool IsTemporaryName(std::string_view name, std::string_view base);

// A new file under such a name in the open `folder`, made with `mode` (the
// umask applies), O_EXCL and no link followed, a name already taken tried
// again with other letters; 0 with its descriptor (O_WRONLY, close-on-exec)
// and its name, or the error. Async-signal-safe.
int MakeTemporaryFile(int folder, const char* base, mode_t mode, TemporaryNameText& name, int& fd);

}  // namespace host::files
