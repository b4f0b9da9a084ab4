// File calls for what a signal handler writes (a recovery file, a closing
// line on standard error): fixed memory, async-signal-safe, a call that a
// signal broke taken up again, and each one a call of the file services'
// fault injection (files.h), so that a test makes it fail as it makes a
// save fail. Each returns 0 or the error.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/host/temporary.h"

namespace host {

// Every byte of the block, in as many writes as it takes (a Write; ENOSPC
// when the system takes no more bytes).
int WriteAll(int fd, const void* bytes, std::size_t size);
// The file's bytes to the disk (a Flush). A file system that cannot flush
// (EINVAL) is no failure.
int FlushFile(int fd);
// A new file in the open `folder` under the one scheme of temporary names,
// beside `base` (a Create).
int MakeTemporary(int folder, const char* base, mode_t mode, host::files::TemporaryNameText& name, int& fd);
// `from` takes the name `to` in the folder (a Rename): over what is there,
// or with `keep` only when nothing is (EEXIST otherwise, also where the file
// system has no such rename).
enum class Replace : bool { Keep, Over };
int RenameIn(int folder, const char* from, const char* to, Replace replace);

}  // namespace host
