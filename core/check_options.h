#pragma once

#include <cstdint>

#include "rules.h"

// What a check of the command line or the language server may be told,
// with the defaults both start from.
struct CheckOptions {
  std::int32_t tabWidth = 4;  // columns one tab counts for in indentation
  RuleSet rules = kEveryRule;  // the rules whose findings are reported
  bool includeV2 = false;     // also check scripts that declare AutoHotkey v2
  bool operator==(const CheckOptions&) const = default;
};
