#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "finding.h"

// Scripts come in UTF-8 or in Windows-1252. Returns the bytes as UTF-8: as
// they are when they are valid UTF-8, otherwise decoded from Windows-1252.
// `cutAtEnd` tells that the text was cut inside a character (a snippet cut at
// its length limit); then the incomplete character at the very end is
// dropped instead of making the whole text Windows-1252.
std::string DisplayText(std::string_view bytes, bool cutAtEnd = false);

// The same, appended to `out`: no allocation once `out` is large enough.
void AppendDisplayText(std::string& out, std::string_view bytes, bool cutAtEnd = false);

// Appends the code point `cp` in UTF-8. Surrogates are written in the
// three-byte form, as they come.
void AppendUtf8(std::string& out, std::uint32_t cp);

// How many UTF-16 code units the first `bytes` bytes of `line` make once the
// line is decoded for display: a character outside the Basic Multilingual
// Plane counts two, a line in Windows-1252 one per byte.
std::int64_t DisplayUnits(std::string_view line, std::size_t bytes);
// The same for a view of a line that skips `gap`: the line's units up to
// what `bytes` of the view stand for.
std::int64_t DisplayUnits(std::string_view view, std::size_t bytes, const LineGap& gap);

// How AppendTerminalSafe writes a control character.
enum class ControlEscape {
  Text,  // \xHH for each of its bytes; newlines too unless `keepNewlines`
  Json,  // \u00HH, for text that is JSON already, where only newlines between values stay
};

// Appends `utf8` (text decoded for display) so that no control character
// reaches a terminal raw: bytes below 0x20 but tab, 0x7F, and the C1
// controls U+0080 to U+009F, which some terminals obey as well.
void AppendTerminalSafe(std::string& out, std::string_view utf8, ControlEscape escape,
                        bool keepNewlines = true);

// Bytes (a path, a message) as a terminal is to show them: decoded for
// display, every control character escaped as text, newlines too.
std::string TerminalText(std::string_view bytes);

// Bytes (a path, a message) as a pipe or a file is to get them: as they
// are, but every control character escaped as text, newlines too, so that
// no name makes a line of its own (a CI runner obeys any line that reads
// as a workflow command).
std::string ControlsEscaped(std::string_view bytes);
