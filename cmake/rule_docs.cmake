# Writes OUT, a C++ source with each rule's section of docs/rules.md (IN) as
# Markdown, for the language server's hover: the text is the document's, so
# the two cannot drift apart. Run as cmake -DIN=... -DOUT=... -P rule_docs.cmake.
file(READ "${IN}" docs)
set(out "// Made from docs/rules.md when the project is built: do not edit.\n")
string(APPEND out "#include \"rule_docs.h\"\n\nconst char* const kRuleDocs[kRuleTableSize] = {\n")
# Each rule's section runs from its heading to the next heading or the end;
# the pitfalls are "## Rule N: name", the rest "## code: name".
foreach(code IN ITEMS "Rule 1" "Rule 2" "Rule 3" "Rule 4" "Rule 5" "Rule 6" "unused-ignore")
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
  if(section MATCHES "\\)md\"")
    message(FATAL_ERROR "the section '${code}' of ${IN} holds )md\"")
  endif()
  string(APPEND out "    R\"md(### ${section}\n)md\",\n")
endforeach()
string(APPEND out "};\n")
# Written only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL out)
  file(WRITE "${OUT}" "${out}")
endif()
