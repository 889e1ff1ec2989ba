#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text_document.h"

// A change to a document: the text between two places replaced.
struct TextEdit {
  TextPosition start, end;
  std::string newText;
};

// Whether line `line` (from 0) of `text` is part of a continuation section:
// from a line that starts with "(" after blanks to the line that starts
// with ")", both included. A comment line there would be part of the text.
bool InContinuationSection(std::string_view text, std::int64_t line);

// The quick fix for a finding of `rule` on line `line` (from 0): an
// ignore-next-line comment above the line, with its indentation, or the rule
// added to such a comment that is already there. None inside a continuation
// section, and none when the comment above accepts the rule already.
std::optional<TextEdit> IgnoreNextLineEdit(std::string_view text, std::int64_t line, int rule,
                                           PositionEncoding encoding);

// The quick fix that accepts a rule's findings in the whole script: an
// ignore-file comment on a line of its own at the top, or the rule added to
// one that is there already. None when that comment accepts the rule, or
// when the first line opens a continuation section.
std::optional<TextEdit> IgnoreFileEdit(std::string_view text, int rule, PositionEncoding encoding);
