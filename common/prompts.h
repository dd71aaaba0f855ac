// common/prompts.h: the cleared screen, questions and typed answers.
//
// A question is its prompt, "? ", one answer line typed into a line editor of
// at most 255 characters, and a line end. An answer that cannot be converted
// is refused: an empty row, the failure text if the conversion raised one,
// "Redo from start", and the question again.
//
// On a terminal a typed character replaces the one at the edit position or
// extends the line; Backspace, Delete, Left, Right, Home and End edit it, and
// Enter ends it wherever the edit position stands. Keys typed before the
// question count. A character beyond the 255th rings the bell.
//
// Redirected standard input: its bytes are the typed keys; CR is Enter and
// takes an LF right after it along, any other LF is Enter too. When it runs
// out the run ends with kInputPastEnd. Ctrl+C (byte 3) while an answer is
// typed writes "*Break*" after the typed characters and ends the run.
#pragma once
#include <optional>

#include "common/failure.h"
#include "common/numbers.h"
#include "common/texts.h"

namespace common {

// Blanks the whole terminal, bottom row included, and puts the cursor at
// row 1, column 1. With standard output redirected it clears the
// controlling terminal, if there is one, and writes nothing to standard
// output.
void clear_screen();

// Asks `prompt` until an answer converts, and gives its value.
[[nodiscard]] Text ask_text(TextView prompt);
[[nodiscard]] Whole ask_whole(TextView prompt);
[[nodiscard]] Real ask_real(TextView prompt);

// Puts the question `prompt` and shows `answer` after it with its line end,
// exactly as if it had been typed and accepted, reading nothing from the
// keyboard; gives the answer's value as ask_real would. For an answer that
// the program knows already. Fails with kIllegalFunctionCall when `answer`
// is no number answer.
[[nodiscard]] Real give_real(TextView prompt, TextView answer);

// The conversion of one answer line: the value when the answer is accepted;
// otherwise no value, and the failure the conversion raised, if any.
template <typename T>
struct Converted {
  std::optional<T> value;
  std::optional<Failure> failure;
};

// A text answer: leading blanks skipped; a quoted answer runs to the next
// double quote (or the end) and only blanks may follow it; otherwise up to
// the end, trailing blanks removed, and a comma makes the answer bad.
[[nodiscard]] Converted<Text> convert_text_answer(TextView line);

// A number answer: one number by the number parse, then only blanks; an
// empty line gives 0. Whole numbers round ties to even and fail with
// kOverflow outside 16 bits; reals fail with kOverflow beyond their range.
[[nodiscard]] Converted<Whole> convert_whole_answer(TextView line);
[[nodiscard]] Converted<Real> convert_real_answer(TextView line);

}  // namespace common
