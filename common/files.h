// common/files.h: the table of open files, numbered 1 to 255, and the file
// operations on it.
//
// A file is read strictly forward; reading it again means closing and
// opening it again. Reads and writes are buffered: each file open for
// reading has its ByteReader (common/reader.h), each file open for writing
// its ByteWriter (common/writer.h), and the operations here find the one of
// a number and hand the work to it. Holds no rule of how bytes make lines or
// fields, and never writes to the console.
#pragma once
#include <cstdint>

#include "common/failure.h"
#include "common/reader.h"
#include "common/texts.h"
#include "common/writer.h"

namespace common {

using FileNumber = std::int16_t;

constexpr int kMaxFileNumber = 255;

// On opening, both "\" and "/" separate directories (data\b.dxf opens
// data/b.dxf). Failures of the opening operations:
//   number outside 1 to 255, or an empty name    kBadFileNameOrNumber
//   number in use                                kFileAlreadyOpen
//   a name holding NUL, "*" or "?", too long,    kBadFileName
//   or refused by the file system (EINVAL)
//   a folder of the path missing or not a folder kPathNotFound
//   the file missing (reading)                   kFileNotFound
//   a folder, or a file that may not be read or  kAccessError
//   written or created
//   a busy file (ETXTBSY, EBUSY)                 kPermissionDenied
//   no more descriptors, or no room for the new  kTooManyFiles
//   file in its folder (writing)
// Every other operation on a number with no open file of the right mode
// fails with kBadFileNameOrNumber.

// Opens `name` for reading under `number`, positioned at its first byte.
void open_input(FileNumber number, TextView name);

// Creates `name`, or empties it when it exists, for writing under `number`.
// Also fails with kFileAlreadyOpen when the same name (byte for byte) is open
// under another number.
void open_output(FileNumber number, TextView name);

// Closes `number`, writing out what is held back for a file being written. A
// number with no open file is ignored. Fails with kDiskFull when the last
// bytes cannot be written; the file is closed all the same.
void close_file(FileNumber number);

// Closes every open file as `close_file` does. When writing out fails it
// still closes them all, then fails with kDiskFull.
void close_all();

// True when no byte is left to read: the physical end, or byte 26 next, or
// the end of the data met before. Reads nothing away.
[[nodiscard]] bool at_end(FileNumber number);

// The next line of file `number` and its next numeric field, by the rules
// of ByteReader::read_line and ByteReader::read_field (common/reader.h),
// with their failures.
[[nodiscard]] Text read_line(FileNumber number);
void read_line(FileNumber number, Text& line);  // the same, into `line`
void read_field(FileNumber number, Text& field);

// The same reads as views, for loops that only look at what they read:
// valid until the next read of a line or a field of file `number` (at_end
// leaves it valid) or its closing. Same failures.
[[nodiscard]] TextView read_line_view(FileNumber number);
[[nodiscard]] TextView read_field_view(FileNumber number);

// The number, from 1, of the line of file `number` in which its last read
// of a line or a field began (ByteReader::line_number), for naming the line
// in a message. Fails with kBadFileNameOrNumber as the reads do.
[[nodiscard]] std::int64_t line_number(FileNumber number);

// The reader of file `number`, for a loop that reads it many times without
// looking up the number each time. Valid until the file is closed. Fails
// with kBadFileNameOrNumber as the reads do when no file is open for
// reading under `number`.
[[nodiscard]] ByteReader& input_reader(FileNumber number);

// Writes the bytes of `text` (write_text), or the bytes and then CR LF
// (write_line). Fails with kDiskFull when the file system takes fewer bytes
// than given.
void write_text(FileNumber number, TextView text);
void write_line(FileNumber number, TextView text);

// The writer of file `number`, for a loop that writes it many times: its
// inline writes then skip the look-up of the number. Valid until the file
// is closed. Fails with kBadFileNameOrNumber as the writes do when no file
// is open for writing under `number`.
[[nodiscard]] ByteWriter& output_writer(FileNumber number);

// The failure for a refusal `error` (an errno value) of the host while a
// file is opened; `creating` tells an opening for writing.
[[nodiscard]] Failure failure_for_errno(int error, bool creating);

// `name` as the host opens it: "\" separates folders as "/" does, so
// data\b.dxf is data/b.dxf.
[[nodiscard]] Text host_name(TextView name);

// Where among the files a failure of `kind` stands, for the line after the
// failure report: an opening that failed names its file; kDiskFull names
// the file whose closing failed, else the first file open for writing; any
// other failure the first file open for reading, with the line its last
// read began in (ByteReader::line_number) and its reader. `name` is empty
// when no file fits. Valid until a file is opened or closed.
struct FilePlace {
  Text name;                           // as the host opened it
  std::int64_t line = 0;               // 0: no line (opening, writing)
  const ByteReader* reader = nullptr;  // of the file being read
};
[[nodiscard]] FilePlace failure_place(Failure kind);

}  // namespace common
