#pragma once
// A file written at positions, each write handed to the system at once: for files that are
// updated while a write run goes on (the panel record, the trace), so that a program killed
// at any moment leaves every write it made in the file. BinaryFile buffers until Close and
// cannot serve them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class DirectFile {
  public:
    enum class Mode {
        Read,       // read only, no lock: a snapshot that another holder may be changing
        Update,     // read and write an existing file, held exclusively
        CreateNew,  // read and write; creates the file (an existing one is emptied), held
                    // exclusively
    };

    DirectFile() = default;
    ~DirectFile();
    DirectFile(const DirectFile&) = delete;
    DirectFile& operator=(const DirectFile&) = delete;

    // False when the file cannot be opened so; InUse() tells that another holder has it.
    bool Open(const std::string& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    bool InUse() const { return inUse_; }
    const std::string& Path() const { return path_; }

    // The bytes read: fewer than count at the end of the file, 0 on a failure.
    size_t ReadAt(uint64_t offset, void* out, size_t count);
    // True when every byte went to the system.
    bool WriteAt(uint64_t offset, const void* data, size_t count);
    uint64_t Length() const;
    // Puts the file's data on the disk before it returns.
    bool SyncData();
    bool Close();

  private:
    int fd_ = -1;  // a C runtime descriptor on Windows too
    std::string path_;
    bool inUse_ = false;
};

// Gives the file at from the name to, replacing whatever had that name.
bool RenameFile(const std::string& from, const std::string& to);
// Gives the file at from the name to only when nothing has that name: false, and nothing
// moved, when something has (or the move fails). Never replaces a file, even one that
// another program makes at that name meanwhile.
bool RenameFileNoReplace(const std::string& from, const std::string& to);
bool FileExists(const std::string& path);

}  // namespace platform
