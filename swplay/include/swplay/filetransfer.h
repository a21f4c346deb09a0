#pragma once

#include <functional>
#include <string>

namespace swplay {

// The device's answer to a file transfer, as the wire carries it (docs/protocol.md, file answer).
enum class FileStatus
{
    Accepted = 1, // the begin was taken; the bytes follow
    Stored = 2,   // the whole file is in the downloads
    Refused = 3,  // nothing is kept
};

// Why the device refused a file. A device may send values not listed here.
enum class FileRefusal
{
    None = 0,
    BadName = 1,      // a path, "..", a hidden or otherwise unusable name
    TooLarge = 2,     // above the device's size cap
    Busy = 3,         // another transfer is open on the connection
    SizeMismatch = 4, // the bytes did not add up to the announced size
    WriteFailed = 5,  // the device could not store the bytes
};

// Whether SWDataSource::sendFile started a transfer.
enum class FileStart
{
    Started,
    NotTaken,   // not logged in, or the device takes no files
    Busy,       // another transfer of this source is under way
    BadName,    // the file's name is empty, longer than 255 bytes of UTF-8 or not UTF-8
    Unreadable, // not a regular file, or it cannot be opened
};

// How a started transfer ended.
struct FileResult
{
    enum class End
    {
        Stored,     // message: the name the device stored it under
        Refused,    // refusal and message: the device's reason and its text for people
        Unreadable, // the file could not be read to its end; the device dropped what it got
        Lost,       // the connection ended first; the device keeps nothing of it
    };
    End end = End::Lost;
    FileRefusal refusal = FileRefusal::None;
    std::string message;
};

// Callbacks of one transfer. Both run on the data source's network thread and must return quickly
// without calling back into the source. progress(sent, size) follows the bytes handed to the
// connection, at most once per percent; done comes once, last. Either may be empty.
struct FileCallbacks
{
    std::function<void(long long sent, long long size)> progress;
    std::function<void(const FileResult& result)> done;
};

} // namespace swplay
