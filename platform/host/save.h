// The careful save: how a program stores a file that a person may care about.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host/files.h"

namespace host::files {

// Stores bytes as the whole new content of the file at name, the way a
// careful editor saves, and keeps the file itself: a symbolic link stays a
// link and the file it points at is written (or made, in that file's
// folder). The bytes go to a new file beside the old one, which is renamed
// over it once every byte is on the disk, when that keeps the old file's
// owner, group, mode and links; otherwise (a folder we may not write, a hard
// link, an owner we cannot give, extended attributes) the old file is
// written in place. Only regular files are written: a folder, FIFO, device
// or socket is left as it is, never opened. A file without any write bit is
// read-only here even for root, as the DOS attribute was. Returns 0 or the
// error number of the step that failed (ENOSPC for a short write, EFBIG past
// the file size limit: from the first save on SIGXFSZ is ignored, so that
// the limit fails the write instead of ending the program); on a failure no
// new file is left behind.
//
// Always: what a person made by hand (a set, a recovery file) is flushed to
// the disk, and the folder with its new name, before the save returns, new,
// replaced or written in place. Never: a converter's output, which its input
// can make again, is not; the new file and the rename still keep it whole
// against a program that ends half-way, and the flushes cost more than the
// whole conversion.
enum class Durable { Always, Never };
int SaveWhole(const std::string& name, const void* bytes, std::size_t size, Durable durable = Durable::Always);

// A file of the program's own that nobody made by hand (what a run keeps for
// the next, in a folder of the user's alone): saved as SaveWhole saves, with
// Durable::Never, except that no link is followed (ELOOP) and an old file is
// only ever replaced, never written in place (EPERM where the new file
// could not take its place).
int SaveOwn(const std::string& name, const void* bytes, std::size_t size);

// A file past the size limit becomes a failed write (EFBIG), not the end of
// the program: SIGXFSZ is ignored from here on. SaveWhole does it itself.
void IgnoreFileSizeSignal();

// For the handler of a signal that ends the program (SIGTERM, SIGHUP): the
// new file of a save that is under way is removed. Async-signal-safe.
void RemoveTemporaryOnSignal();

}  // namespace host::files
