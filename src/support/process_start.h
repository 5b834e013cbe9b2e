#pragma once
// What every program of the family does first. On POSIX a standard
// descriptor that the caller left closed is held, so that no file the run
// opens can take its place, and a reader that has gone away or a file-size
// limit turns into a failed write (EPIPE, EFBIG) that the program reports,
// not a signal that kills it. On Windows the system is told to show no
// message box of its own when a medium fails.

namespace dadaze {

void StartProcess();

}  // namespace dadaze
