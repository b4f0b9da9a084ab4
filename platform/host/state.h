// The program's own small files in the user's state folder
// ($XDG_STATE_HOME/tiledit, else ~/.local/state/tiledit): what a run keeps
// for the next one. Kept with the careful save's rules for files that are
// nobody's work: only regular files are read or replaced, nothing is opened
// in a way that could wait (a FIFO, a device) or through a symbolic link,
// and a new content goes into a fresh temporary renamed over the old one.
// The window module reaches these through its table of the PC's functions.
#pragma once

#include <cstddef>

namespace host::state {

// At most `room` bytes of the file `name` (a plain name, no folder): 0 with
// `got` set, or the reason (ENOENT when there is none; EINVAL for a FIFO or
// another kind of file, ELOOP for a link, EPERM for a state folder that is
// not the user's own and private, EFBIG for a file longer than `room`).
int Read(const char* name, char* into, std::size_t room, std::size_t& got);

// `bytes` as the whole new content of the file `name`, the state folder
// made for the user alone where it is missing; not flushed. 0 or the
// reason; a name that holds anything but a regular file is left as it is.
int Keep(const char* name, const void* bytes, std::size_t size);

}  // namespace host::state
