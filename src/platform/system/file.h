#pragma once
// Binary file object: the one way the tool touches its image and voice files.
//
// Opens are exclusive across objects and processes (an advisory flock on POSIX systems, a
// handle without sharing on Windows), so a run that holds the image keeps editors and a
// second copy of the tool from writing under it.
// The object buffers: reads and writes of single elements cost no system call each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class BinaryFile {
  public:
    enum class Mode {
        Read,          // read only; fails when the file is missing
        WriteInPlace,  // write only on an existing file; never truncates, writes past the end
                       // extend it
        Create,        // write only; creates the file or empties an existing one
    };

    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Why the last Open failed, so callers can tell a missing file from one that is only
    // held by another object or program.
    enum class OpenError { None, NotFound, InUse, Denied, Other };

    // False when the file cannot be opened in this mode or another holder has it open.
    // The lock is taken before anything else is looked at, so Length() and every read see
    // the file as its previous holder left it, never as one still changing it.
    bool Open(const std::string& path, Mode mode);
    // Opens (write mode) a new, empty file under a name no other file has, in the directory
    // of finalPath, for content that is to appear under finalPath only once it is complete:
    // see Sync and PublishNewFile. Path() gives the name.
    bool OpenTemporaryBeside(const std::string& finalPath);
    OpenError LastOpenError() const { return openError_; }
    bool IsOpen() const { return fd_ >= 0; }
    // The name the open file was opened under (empty when none is open).
    const std::string& Path() const { return path_; }

    // Positions the next read or write. Seeking past the end is allowed (a write there extends).
    bool Seek(uint64_t offset);
    uint64_t Tell() const { return pos_; }

    // Returns the number of bytes read: fewer than asked at the end of the file.
    size_t Read(void* out, size_t count);
    // True when every byte was accepted; a failed write also makes Close report failure.
    bool Write(const void* data, size_t count);
    uint64_t Length() const;

    // Writes back what is buffered and makes the system put the file's bytes on the disk,
    // so that a power cut after it returns cannot leave the file cut short.
    bool Sync();

    // Writes back what is buffered and releases the file. False when any write failed.
    bool Close();

  private:
    // Shared by both systems (file_common.cpp).
    // Holds, checks and measures a descriptor just opened and adopts it; closes it on
    // failure.
    bool Adopt(int fd, const std::string& path, Mode mode);
    // Makes the cache hold the file's bytes [0, end); end never lies beyond length_.
    bool Cache(uint64_t end);
    bool Flush();

    // The system's own calls, one set a system (file.cpp for POSIX, file_win32.cpp). Each that
    // can fail to open sets openError_.
    // Opens path in mode without emptying it; -1 on failure.
    int OpenDescriptor(const std::string& path, Mode mode);
    // Creates path only when no file has it: the new descriptor, or -1 with nameTaken
    // saying whether another file had the name.
    int CreateNewDescriptor(const std::string& path, bool& nameTaken);
    // Takes the exclusive hold of a descriptor just opened, checks that it is a regular
    // file, empties it for Create, and gives its length.
    bool HoldAndMeasure(int fd, const std::string& path, Mode mode, uint64_t& length);
    // At most count bytes at offset: their number, 0 at the end, -1 on failure.
    int64_t ReadAt(uint64_t offset, uint8_t* out, uint64_t count);
    // At most count bytes at offset: their number, -1 on failure.
    int64_t WriteAt(uint64_t offset, const uint8_t* data, uint64_t count);
    bool SyncDescriptor();
    // Closing also gives up the hold. False when the system reports that data was lost.
    static bool CloseDescriptor(int fd);
    // Keeps the temporary names of two programs apart.
    static unsigned long ProcessId();

    int fd_ = -1;
    std::string path_;
    OpenError openError_ = OpenError::None;
    Mode mode_ = Mode::Read;
    uint64_t pos_ = 0;
    uint64_t length_ = 0;      // length including writes not yet flushed
    uint64_t fileLength_ = 0;  // length on disk
    // A prefix of the file, loaded as far as reads and writes reach: the files are small
    // (image 47 KB, voice at most 160 KB), so one read loads what a whole job needs, and a
    // large file is never loaded just to be measured.
    std::vector<uint8_t> data_;
    // Written bytes not yet on disk: one range, flushed with one write on Close. The
    // bytes between two writes come from the cache, so merging them changes nothing.
    bool dirty_ = false;
    uint64_t dirtyFrom_ = 0;
    uint64_t dirtyTo_ = 0;
    bool failed_ = false;
};

enum class PublishResult {
    Published,      // the file is now under finalPath
    AlreadyExists,  // something else had the name first; it is left as it is
    Failed,
};

// Gives the complete, closed file at tempPath the name finalPath, unless a file (or
// anything else) already has that name: an existing file is never replaced, so of two
// programs publishing at once, one wins and the other finds the winner's file. The name
// tempPath is gone afterwards in every outcome.
PublishResult PublishNewFile(const std::string& tempPath, const std::string& finalPath);

// Removes the name path; true when it is gone (or never was there).
bool RemoveFile(const std::string& path);

}  // namespace platform
