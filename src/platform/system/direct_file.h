#pragma once
// A file written at positions, each write handed to the system at once: for files that are
// updated while a write run goes on (the panel record, the trace), so that a program killed
// at any moment leaves every write it made in the file. BinaryFile buffers until Close and
// cannot serve them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/file.h"

namespace platform {

class DirectFile {
  public:
    enum class Mode {
        Read,       // read only, no lock: a snapshot that another holder may be changing
        Update,     // read and write an existing file, held exclusively
        CreateNew,  // read and write; creates the file (an existing one is emptied), held
                    // exclusively
        Append,     // read and write; creates the file when missing and keeps what is in it,
                    // held exclusively, never through a link of any kind (the trace)
    };

    DirectFile() = default;
    ~DirectFile();
    DirectFile(const DirectFile&) = delete;
    DirectFile& operator=(const DirectFile&) = delete;

    // False when the file cannot be opened so; InUse() tells that another holder has it,
    // Problem() why it failed. Every mode refuses what is not a regular file at once, and
    // the write modes a link (but one the user made into a folder of his own, for Update
    // and CreateNew) and a file of another owner: see FileProblem.
    bool Open(const std::string& path, Mode mode);
    // A new file under TemporaryNameBeside(finalPath), created exclusively, held and
    // written like CreateNew; Path() names it. Close removes it again when a write or a
    // sync on it failed.
    bool OpenTemporaryBeside(const std::string& finalPath);
    bool IsOpen() const { return fd_ >= 0; }
    bool InUse() const { return inUse_; }
    // Why the last open or write failed; None when none did.
    FileProblem Problem() const { return problem_; }
    const std::string& Path() const { return path_; }

    // The bytes read: fewer than count at the end of the file, 0 on a failure.
    size_t ReadAt(uint64_t offset, void* out, size_t count);
    // True when every byte went to the system.
    bool WriteAt(uint64_t offset, const void* data, size_t count);
    uint64_t Length() const;
    // Cuts the file to length bytes.
    bool Truncate(uint64_t length);
    // Puts the file's data on the disk before it returns.
    bool SyncData();
    bool Close();

  private:
    bool Failed();  // notes the system's error, and that a temporary file is to go

    int fd_ = -1;  // a C runtime descriptor on Windows too
    std::string path_;
    bool inUse_ = false;
    bool temporary_ = false;
    bool writeFailed_ = false;
    FileProblem problem_ = FileProblem::None;
};

// Gives the file at from the name to, replacing a regular file of the user's own that
// had that name; a link, anything that is not a regular file and a file of another owner
// at to are refused (LastFileProblem says which), and so is a link at from that the tool
// would not follow. The new file takes the old one's mode
// when that is no wider than kOwnerOnlyFileMode. A temporary file of this object's
// making (TemporaryNameBeside) that cannot take the name is removed, unless the caller
// keeps it to try again (a file another program holds on Windows cannot be replaced
// until it lets go: the factory reset renames once more right after closing its own).
enum class RenameFailure { RemoveTemporary, KeepTemporary };
bool RenameFile(const std::string& from, const std::string& to,
                RenameFailure onFailure = RenameFailure::RemoveTemporary);
// Gives the file at from the name to only when nothing has that name: false, and nothing
// moved, when something has (or the move fails). Never replaces a file, even one that
// another program makes at that name meanwhile.
bool RenameFileNoReplace(const std::string& from, const std::string& to);
bool FileExists(const std::string& path);

}  // namespace platform
