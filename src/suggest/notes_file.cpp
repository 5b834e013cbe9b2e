// The notes file's name checked against the run's inputs, and the file written.

#include "suggest/notes_file.h"

#include <cerrno>
#include <optional>

#include "commandfile/command_reader.h"
#include "commandfile/directives.h"
#include "support/dos_names.h"
#include "support/file_identity.h"
#include "support/run_files.h"
#include "support/run_stop.h"
#include "support/same_file.h"
#include "support/system_io.h"
#include "support/whole_file.h"

namespace dadaze::suggest {

namespace {

// The image that a LOAD line names, found as the loader finds it.
std::optional<std::string> ImageOf(const std::string& line) {
    std::size_t position = 0;
    if (KeyLetter(NextToken(line, position)) != 'L') {
        return std::nullopt;
    }
    const std::string name = NextToken(line, position);
    return name.empty() ? std::nullopt : FindDosName(name);
}

}  // namespace

std::string NotesFileClash(const std::string& notes, const std::string& commandName,
                           const CommandText& text) {
    if (NamesSameFile(notes, commandName)) {
        return "the notes file " + notes + " is the command file";
    }
    for (const std::string& line : text.lines) {
        const std::optional<std::string> image = ImageOf(line);
        if (image && NamesSameFile(notes, *image)) {
            std::string clash = "the notes file " + notes;
            clash.append(" is the image that the line \"").append(line).append("\" loads");
            return clash;
        }
    }
    if (NameLeadsToOpen(notes, StandardOutputHandle())) {
        return "the notes file " + notes + " is standard output's file";
    }
    return "";
}

void WriteNotesFile(const std::string& name, std::string_view text) {
    const int fd = CreateListingFile(name);
    if (fd < 0) {
        StopOnSystemError(errno, "creating " + name);
    }
    // A device or a pipe is written to, never emptied.
    FileIdentity identity;
    const bool regular = IdentityOfOpen(fd, identity) && identity.regular;
    int error = !regular || EmptyFile(fd) ? 0 : errno;
    if (error == 0) {
        error = WriteAll(fd, text);
        if (error != 0 && regular) {
            // Half a notes file would say less than it seems to: none at all.
            static_cast<void>(EmptyFile(fd));
        }
    }
    if (CloseFile(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        StopOnSystemError(error, "writing " + name);
    }
}

}  // namespace dadaze::suggest
