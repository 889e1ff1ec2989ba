# Writes OUT, a C++ source with each rule's section of docs/rules.md (IN) as
# Markdown, for the language server's hover: the text is the document's, so
# the two cannot drift apart. The rules are those of the rule table
# (RULES, checker/rules.h), in its order. Run as
# cmake -DIN=... -DRULES=... -DOUT=... -P rule_docs.cmake.
file(READ "${IN}" docs)
file(READ "${RULES}" table)
string(REGEX MATCHALL "\n    {k[A-Za-z0-9]+, \"[a-z0-9-]+\"" entries "${table}")
set(codes)
set(anchors)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\"([a-z0-9-]+)\"$" "\\1" code "${entry}")
  # The pitfalls' sections are headed "Rule N", the others by their code.
  string(REGEX REPLACE "^pitfall-([0-9]+)$" "Rule \\1" code "${code}")
  list(APPEND codes "${code}")
endforeach()
if(NOT codes)
  message(FATAL_ERROR "${RULES} holds no entry of the rule table")
endif()
set(out "// Made from docs/rules.md when the project is built: do not edit.\n")
string(APPEND out "#include \"rule_docs.h\"\n\n#include <iterator>\n\nconst char* const kRuleDocs[] = {\n")
# Each rule's section runs from its heading to the next heading or the end;
# the pitfalls are "## Rule N: name", the rest "## code: name".
foreach(code IN LISTS codes)
  string(FIND "${docs}" "\n## ${code}: " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${IN} has no section headed '## ${code}: '")
  endif()
  math(EXPR at "${at} + 4")
  string(SUBSTRING "${docs}" ${at} -1 section)
  string(FIND "${section}" "\n## " end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  string(STRIP "${section}" section)
  # The heading's anchor as Markdown viewers make it: lower case, the
  # characters that are no letter, digit, blank or '-' dropped, blanks '-'.
  string(REGEX MATCH "^[^\n]*" heading "${section}")
  string(TOLOWER "${heading}" anchor)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
  string(REPLACE " " "-" anchor "${anchor}")
  string(APPEND anchors "    \"${anchor}\",\n")
  if(section MATCHES "\\)md\"")
    message(FATAL_ERROR "the section '${code}' of ${IN} holds )md\"")
  endif()
  string(APPEND out "    R\"md(### ${section}\n)md\",\n")
endforeach()
string(APPEND out "};\nstatic_assert(std::size(kRuleDocs) == kRuleTableSize);\n")
string(APPEND out "\nconst char* const kRuleAnchors[] = {\n${anchors}};\nstatic_assert(std::size(kRuleAnchors) == kRuleTableSize);\n")
# Written only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL out)
  file(WRITE "${OUT}" "${out}")
endif()
