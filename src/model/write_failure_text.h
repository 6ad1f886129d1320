#pragma once

#include <string>

#include "model/language_texts.h"
#include "util/atomic_files.h"

namespace qvr {

// UiTexts of a file that was not written: the message ("%1" the file, "%2" why), the cause
// when a folder stands where the file goes, and the words added when the files before it had
// already been replaced ("%1" the message).
inline constexpr int kCannotWriteText = 250;
inline constexpr int kFolderInTheWayText = 251;
inline constexpr int kEarlierFilesReplacedText = 252;

// The cause alone, in the user's language; the system's own words stay as it gives them.
inline std::string WriteFailureReason(const WriteFailure& failure, const LanguageTexts& texts) {
  return failure.folderInTheWay ? texts.UiText[kFolderInTheWayText] : failure.reason;
}

// "cannot write <file>: <why>", in the user's language.
inline std::string WriteFailureText(const WriteFailure& failure, const LanguageTexts& texts) {
  std::string text = FillIn(texts.UiText[kCannotWriteText], {failure.file, WriteFailureReason(failure, texts)});
  if (failure.earlierReplaced) text = FillIn(texts.UiText[kEarlierFilesReplacedText], {text});
  return text;
}

}  // namespace qvr
