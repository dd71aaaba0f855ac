// common/texts.h: texts and text files.
//
// A text is a byte string of 0 to 32767 bytes; every byte value may occur and
// the only letters known are the ASCII ones. Positions count from 1. Counts
// and starts are 16-bit whole numbers, as the programs hold them.
//
// Files are named by a number from 1 to 255. A file is read strictly forward;
// reading it again means closing and opening it again. Reads and writes are
// buffered.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/failure.h"

namespace common {

using Text = std::string;            // any bytes, NUL included
using TextView = std::string_view;   // a text that is only looked at
using FileNumber = std::int16_t;

constexpr int kMaxTextBytes = 32767;
constexpr int kMaxFileNumber = 255;
constexpr char kEndOfFileMark = 26;  // byte 26 ends the data of a file

// ---- Text operations ------------------------------------------------------

// The number of bytes of `text`. Fails with kOutOfStringSpace for bytes
// beyond 32767, which no text can hold.
[[nodiscard]] std::int16_t text_length(TextView text);

// The first `count` bytes; all of `text` when `count` reaches its length.
// Fails with kIllegalFunctionCall when `count` is negative.
[[nodiscard]] Text left_part(TextView text, std::int16_t count);

// The last `count` bytes; all of `text` when `count` reaches its length.
// Fails with kIllegalFunctionCall when `count` is negative.
[[nodiscard]] Text right_part(TextView text, std::int16_t count);

// The bytes from position `start` on, at most `count` of them (all of them to
// the end when `count` is left out). A start beyond the end gives the empty
// text. Fails with kIllegalFunctionCall when `count` is negative (tested
// first) or `start` is below 1.
[[nodiscard]] Text middle_part(TextView text, std::int16_t start);
[[nodiscard]] Text middle_part(TextView text, std::int16_t start,
                               std::int16_t count);

// The value 0 to 255 of the first byte. Fails with kIllegalFunctionCall on
// the empty text.
[[nodiscard]] std::int16_t char_code(TextView text);

// The one-byte text of `code`. Fails with kIllegalFunctionCall outside 0 to
// 255.
[[nodiscard]] Text char_text(std::int16_t code);

// `text` with A-Z made a-z (lower_case) or a-z made A-Z (upper_case); every
// other byte, 128 to 255 included, unchanged.
[[nodiscard]] Text lower_case(TextView text);
[[nodiscard]] Text upper_case(TextView text);

// `first` followed by `second`. Fails with kIllegalFunctionCall when the two
// together are longer than 32767 bytes.
[[nodiscard]] Text join(TextView first, TextView second);

// Byte-wise order, bytes as unsigned values, a proper prefix first: below 0
// when `first` sorts before `second`, 0 when they are equal, above 0 after.
[[nodiscard]] int compare_texts(TextView first, TextView second);

// ---- Text files -------------------------------------------------------------
//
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

// The next line, without its line end. A CR ends the line and takes an LF
// right after it along; an LF that is not part of a CR LF stays in the line,
// and so does a CR that directly follows such LFs. NUL bytes are dropped
// and count for nothing in these rules: LF NUL CR keeps the CR as LF CR
// does, and CR NUL LF is one line end. The end of the data (the physical
// end or byte 26) ends the line.
// A file whose first CR or LF is an LF with no CR after it is read with
// Linux line ends instead: CR LF, LF alone and CR alone each end a line,
// and no LF stays in a line. Fails with kInputPastEnd when no byte is
// left, with kOutOfStringSpace when the line holds more than 32767 bytes,
// and with kAccessError when the host refuses a read.
[[nodiscard]] Text read_line(FileNumber number);
void read_line(FileNumber number, Text& line);  // the same, into `line`

// The bytes of the next numeric field: leading blanks skipped, then up to
// the first blank, comma, CR or the end of the data, with what follows
// consumed as a numeric field read consumes it (a comma; a CR and its LF;
// blanks, then a comma or a CR LF). Inside the field an LF is kept, a CR
// directly after LFs is skipped and NUL is dropped. With Linux line ends
// (see read_line) an LF ends the field as a CR does and is consumed. Fails with kInputPastEnd
// when no byte is left at the start or after the blanks, and with
// kOutOfStringSpace beyond 32767 bytes.
void read_field(FileNumber number, Text& field);

// Writes the bytes of `text` (write_text), or the bytes and then CR LF
// (write_line). Fails with kDiskFull when the file system takes fewer bytes
// than given.
void write_text(FileNumber number, TextView text);
void write_line(FileNumber number, TextView text);

// The failure for a refusal `error` (an errno value) of the host while a
// file is opened; `creating` tells an opening for writing.
[[nodiscard]] Failure failure_for_errno(int error, bool creating);

}  // namespace common
