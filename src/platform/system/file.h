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

// Who may use what the tool creates where the system has modes: its owner alone, since
// the image, the panel record, the trace and the reports hold the panel's passwords and
// user codes. A file of the user's own that was there keeps its mode only when it is no
// wider than this, since nearly every file the tool writes holds those codes and a mode
// someone else set (0666 planted in a shared folder) must not pass to them; on Windows a
// new file or folder takes the permissions of the folder it is made in.
inline constexpr unsigned kOwnerOnlyFileMode = 0600;
inline constexpr unsigned kOwnerOnlyFolderMode = 0700;

// Why a file could not be opened, read or written. A site folder may be shared and written
// by others, so what stands at a name is not trusted: every open in the system part
// refuses a link (but one the user made himself into a folder of his own, where a file
// is read or written in place), anything that is not a regular file (a FIFO would block
// the reader for ever), and, for writing, a file of another owner.
enum class FileProblem {
    None,
    NotFound,
    InUse,       // another object or program holds it
    Denied,      // the system refused the right
    Link,        // a link the tool does not follow stands at the name
    Foreign,     // the file belongs to another user
    NotRegular,  // a FIFO, a device or a folder stands at the name
    DiskFull,    // no room on the disk (or under the user's quota)
    Other,
};

// The reason a person reads, in Chinese, without the file's name; "" for None, NotFound
// and Other, which have nothing to add to the caller's own sentence.
std::string FileProblemReason(FileProblem problem);
// The problem of the last open, rename or write on this thread that failed, None when it
// succeeded: callers whose own sentence only says that a file could not be used add the
// reason without carrying it through every layer.
FileProblem LastFileProblem();
void SetLastFileProblem(FileProblem problem);
// message followed by the reason of LastFileProblem in brackets, when it has one.
std::string WithFileReason(const std::string& message);
// The same with the problem the caller has in hand.
std::string WithFileReason(const std::string& message, FileProblem problem);

// A name beside finalPath that no other program can guess (a random suffix), for a file
// that is created there exclusively and only later takes finalPath.
std::string TemporaryNameBeside(const std::string& finalPath);
// Whether path is a name TemporaryNameBeside gives.
bool IsTemporaryName(const std::string& path);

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
    using OpenError = FileProblem;

    // False when the file cannot be opened in this mode or another holder has it open.
    // The lock is taken before anything else is looked at, so Length() and every read see
    // the file as its previous holder left it, never as one still changing it.
    bool Open(const std::string& path, Mode mode);
    // Opens (write mode) a new, empty file under a name no other file has, in the directory
    // of finalPath, for content that is to appear under finalPath only once it is complete:
    // see Sync and PublishNewFile. Path() gives the name. A temporary file whose write or
    // sync failed is removed by Close, so a full disk keeps no half-made file.
    bool OpenTemporaryBeside(const std::string& finalPath);
    OpenError LastOpenError() const { return openError_; }
    // Why the last open or write failed (DiskFull for a full disk), None when none did.
    FileProblem Problem() const { return openError_; }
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
    // Records why a write or sync failed, from the system's last error.
    void NoteWriteFailure();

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
    bool temporary_ = false;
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

// Random bits from the system's own source, for names nobody can predict.
uint64_t RandomBits();

}  // namespace platform
