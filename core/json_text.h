#pragma once

#include <string>
#include <string_view>

#include "finding.h"

// JSON strings written straight into a line, as the JSON library would
// write them (no ASCII escapes beyond the control characters), so that a
// finding costs no allocation.

// Appends `utf8`, which must be valid UTF-8, as a JSON string.
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends the finding's snippet, decoded for display, as a JSON string.
void AppendSnippetJson(std::string& out, const Finding& finding);
