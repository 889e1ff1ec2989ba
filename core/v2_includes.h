#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform.h"
#include "script_file.h"

// What AutoHotkey v2 code includes. A script that a v2 script includes is
// v2 code too, though it declares nothing itself, so a walk leaves it
// alone as it leaves the v2 script (docs/rules.md, "AutoHotkey v2").

// Whether the script at `path` declares v2; only its head is read, in its
// first MiB. False when it cannot be read: the check then says why.
// `identity`, when given, gets what the open told of the file's identity.
bool FileDeclaresV2(const std::string& path, ScriptFiles& files,
                    std::optional<FileIdentity>* identity = nullptr);

// What one #Include or #IncludeAgain line names, as v2 reads it (the
// #Include page of v2's documentation): the parameter without its comment,
// an optional "*i ", and the quotes around it; `lib` for <LibName>.
// `resolvable` is false for a line that names a variable other than
// A_ScriptDir and A_LineFile, whose value only the running script knows.
struct IncludeLine {
  bool isInclude = false;
  bool lib = false;
  bool resolvable = true;
  std::string target;  // with A_ScriptDir and A_LineFile put in, "\" as "/"
};
IncludeLine ReadIncludeLine(std::string_view statement, const std::string& scriptDir,
                            const std::string& lineFile);

// The files that v2 scripts include, followed from each v2 script to what
// its included files include in turn, as far as their paths can be told
// without running them: relative to the including file's folder or to the
// folder of the last `#Include Dir` above, with A_ScriptDir and A_LineFile,
// and <LibName> from the Lib folder beside the v2 script. The Lib folders
// of the user and of the installation lie outside any project and are not
// looked at.
class V2Includes {
 public:
  explicit V2Includes(ScriptFiles& files) : files_(files), workingDirectory_(CurrentDirectory()) {}

  // A script that a walk found: an include that names it in another case
  // or with other separators finds it all the same.
  void Known(const std::string& path);
  // Follows the includes of the v2 script at `path`, again when it was
  // followed before; returns the paths of the files it includes, directly
  // or not (itself not among them): a known script's as Known was told it.
  // `freed` gets those it included before and no v2 script includes now.
  std::vector<std::string> Follow(const std::string& path, std::vector<std::string>* freed = nullptr);
  // The script at `path` is no v2 script any more (it is gone, or declares
  // v2 no longer): returns the files it alone included.
  std::vector<std::string> Forget(const std::string& path);
  // Whether a v2 script followed so far includes the file at `path`.
  bool Includes(const std::string& path) const { return included_.count(Key(path)) > 0; }
  bool Any() const { return !included_.empty(); }

 private:
  // The file that `path` names, when there is one: a known script first.
  std::string Existing(const std::string& path) const;
  // The key by which an included file and a walked script are compared:
  // the full path, "\" read as "/", "." and ".." taken out by the names
  // alone, and ASCII letters folded, as Windows, where v2 runs, compares
  // names.
  std::string Key(const std::string& path) const;

  ScriptFiles& files_;
  const std::string workingDirectory_;  // told once: the keys are many
  std::unordered_map<std::string, std::string> known_;  // key -> path, of walked scripts
  // Included files by key: their path, and how many v2 scripts include them.
  struct Included {
    std::string path;
    int by = 0;
  };
  std::unordered_map<std::string, Included> included_;
  std::unordered_map<std::string, std::vector<std::string>> follows_;  // v2 script's key -> the keys it includes
  // Takes the v2 script's includes away; returns the paths no v2 script includes now.
  std::vector<std::string> Drop(const std::string& scriptKey);
};

// Which of the scripts a walk finds a v2 script among them includes. Their
// heads are read as they are found, `jobs` at a time, beside the walk, and
// so is each one's identity (IdentityOf's), from the same open.
class V2Scan {
 public:
  V2Scan(ScriptFiles& files, int jobs);
  ~V2Scan();
  V2Scan(const V2Scan&) = delete;
  V2Scan& operator=(const V2Scan&) = delete;

  // A script the walk found.
  void Add(std::string path);
  // Once the walk is done: waits for the heads, and tells each script's
  // identity in the order added.
  const std::vector<std::optional<FileIdentity>>& Identities();
  // Then, for each script in the order added, whether a v2 script among
  // those `counted` marks includes it; the others are not looked at, and
  // nothing includes them.
  std::vector<bool> Included(const std::vector<bool>& counted);

 private:
  void Work();

  ScriptFiles& files_;
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> paths_;
  std::vector<char> declares_;  // one each, set as its head is read
  std::vector<std::optional<FileIdentity>> identities_;  // the same
  std::size_t next_ = 0;         // the next to read
  bool done_ = false;            // no more will be added
  std::vector<std::thread> threads_;
};
