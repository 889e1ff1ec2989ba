#pragma once

#include "rules.h"

// Each rule's section of docs/rules.md, as Markdown: what it catches, the
// example, the fix and the known false alarms. Made from the document when
// the project is built.
extern const char* const kRuleDocs[kRuleTableSize];
// The anchor of each rule's section in docs/rules.md, as Markdown viewers
// make it from the heading: "rule-1-unbraced-block-over-two-lines".
extern const char* const kRuleAnchors[kRuleTableSize];
