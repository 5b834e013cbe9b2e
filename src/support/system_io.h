#pragma once
// The operating system's files and standard streams as the rest of the
// program uses them, whatever the system. Files are held by small integer
// handles. A call that fails gives -1 (or false) and leaves the system's own
// error number in errno: on Windows that is the system's error code, so that
// the exit statuses and the "File ... Error code" numbers are the system's.
// One source file per system implements it (posix/, windows/).

#include <cstddef>
#include <cstdint>
#include <string>

namespace dadaze {

// The process's standard input, output and error.
int StandardInputHandle();
int StandardOutputHandle();
int StandardErrorHandle();

// Writes up to `count` bytes and gives how many were taken, or -1. An
// interrupted call is made again, and a handle that is momentarily full
// (non-blocking) is waited for.
std::ptrdiff_t WriteSome(int handle, const char* data, std::size_t count);
// Reads up to `count` bytes and gives how many came (0 at the end), or -1;
// interruptions and a handle with nothing yet are waited out the same way.
std::ptrdiff_t ReadSome(int handle, char* into, std::size_t count);
// Opens an existing file for reading only.
int OpenForReading(const char* path);
// The same, but a folder (which opens on POSIX systems, and holds no bytes
// to read) fails with the system's error for a folder.
int OpenReadableFile(const char* path);
// Moves the file position `count` bytes forward.
bool SkipForward(int handle, long count);
// Closes a handle: 0, or -1. An interruption has closed it all the same.
int CloseFile(int handle);

// Whether an error number means that the medium (or the user's share of it)
// is full: such a failure is reported as status 101.
bool IsMediumFull(int error);
// The system's error number of a full medium, for a write that took nothing
// and gave no error of its own.
int MediumFullError();
// The system's words for an error number.
std::string ErrorText(int error);

}  // namespace dadaze
