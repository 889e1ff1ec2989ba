#include "v2_includes.h"

#include <algorithm>

#include "line_scan.h"
#include "platform.h"
#include "script_model.h"
#include "script_reader.h"
#include "text_source.h"
#include "v2_declaration.h"

namespace {

// The folder of `path`, "." for a bare name.
std::string FolderOf(const std::string& path) { return ParentFolder(path).value_or("."); }

// A variable's name: the bytes v2 takes in one (letters, digits, '_', and
// those above 127).
bool IsNameByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == '_' || b >= 128 || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

// The first bytes of a source, no more.
class FirstBytes : public ByteSource {
 public:
  FirstBytes(ByteSource& source, std::size_t limit) : source_(source), left_(limit) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = source_.Read(buffer, std::min(size, left_));
    left_ -= n;
    return n;
  }

 private:
  ByteSource& source_;
  std::size_t left_;
};

// How much of a script the look for a v2 declaration reads: far more than
// any head of directives and comments, and a bound on what a file of one
// endless line (a log, a sparse file) costs the walk before its check.
constexpr std::size_t kHeadLook = 1 << 20;

// How much of a v2 script or of a file it includes is read for its
// #Include lines: more than any library, and a bound on what one huge file
// costs a walk.
constexpr std::size_t kIncludesLook = std::size_t{64} << 20;

// The text of a file as the rules read it (UTF-16 decoded), to
// kIncludesLook; false when it cannot be read.
bool ReadText(const std::string& path, ScriptFiles& files, std::string& text) {
  const std::unique_ptr<ByteSource> file = files.Open(path);
  if (!file) return false;
  try {
    TextSource decoded(*file);
    FirstBytes first(decoded, kIncludesLook);
    text = ReadAll(first);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

std::string V2Includes::Key(const std::string& path) const {
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  std::string key = FullPath(slashed, &workingDirectory_);
  if (key.empty()) key = slashed;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

bool FileDeclaresV2(const std::string& path, ScriptFiles& files, std::optional<FileIdentity>* identity) {
  const std::unique_ptr<ByteSource> file = identity ? files.OpenWithIdentity(path, *identity) : files.Open(path);
  if (!file) return false;
  try {
    // A head is mostly a few lines: a small buffer reads little more.
    FirstBytes head(*file, kHeadLook);
    ScriptReader reader(head, 4096);
    return DeclaresV2(reader);
  } catch (const std::exception&) {
    return false;
  }
}

IncludeLine ReadIncludeLine(std::string_view statement, const std::string& scriptDir,
                            const std::string& lineFile) {
  IncludeLine out;
  std::string_view s = TrimBlanks(statement);
  if (!TakeWord(s, "#INCLUDEAGAIN") && !TakeWord(s, "#INCLUDE")) return out;
  // The name ends at a blank, or at the comma that v1's directives allow.
  if (s.empty() || (!BlankChars.Has(s[0]) && s[0] != ',')) return out;
  out.isInclude = true;
  s = TrimBlanks(s);
  if (!s.empty() && s[0] == ',') s = TrimBlanks(s.substr(1));
  // A comment starts at a ';' after a blank; "`;" is a semicolon of the path.
  std::string param;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '`' && i + 1 < s.size() && s[i + 1] == ';') {
      param += ';';
      ++i;
    } else if (s[i] == ';' && i > 0 && BlankChars.Has(s[i - 1])) {
      break;
    } else {
      param += s[i];
    }
  }
  std::string_view p = TrimBlanks(param);
  if (p.size() > 2 && p[0] == '*' && (p[1] | 0x20) == 'i' && BlankChars.Has(p[2])) p = TrimBlanks(p.substr(3));
  if (p.size() >= 2 && (p[0] == '"' || p[0] == '\'') && p.back() == p[0]) p = p.substr(1, p.size() - 2);
  if (p.size() >= 2 && p[0] == '<' && p.back() == '>') {
    // A library's name takes no variable.
    out.lib = true;
    p = p.substr(1, p.size() - 2);
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '%' && !out.lib) {
      std::size_t end = i + 1;
      while (end < p.size() && IsNameByte(p[end])) ++end;
      if (end < p.size() && p[end] == '%' && end > i + 1) {
        const std::string name = UpperAscii(p.substr(i + 1, end - i - 1));
        if (name == "A_SCRIPTDIR") out.target += scriptDir;
        else if (name == "A_LINEFILE") out.target += lineFile;
        else if (name == "A_SPACE") out.target += ' ';
        else if (name == "A_TAB") out.target += '\t';
        else out.resolvable = false;
        i = end;
        continue;
      }
    }
    // Percent signs that make no variable's reference are the path's own.
    out.target += c == '\\' ? '/' : c;
  }
  if (out.target.empty()) out.resolvable = false;
  return out;
}

void V2Includes::Known(const std::string& path) { known_.emplace(Key(path), path); }

std::string V2Includes::Existing(const std::string& path) const {
  if (const auto it = known_.find(Key(path)); it != known_.end()) return it->second;
  return files_.IsRegularFile(path) ? path : std::string();
}

std::vector<std::string> V2Includes::Drop(const std::string& scriptKey) {
  std::vector<std::string> freed;
  const auto it = follows_.find(scriptKey);
  if (it == follows_.end()) return freed;
  for (const std::string& key : it->second) {
    const auto file = included_.find(key);
    if (file == included_.end() || --file->second.by > 0) continue;
    freed.push_back(std::move(file->second.path));
    included_.erase(file);
  }
  follows_.erase(it);
  return freed;
}

std::vector<std::string> V2Includes::Forget(const std::string& script) { return Drop(Key(script)); }

std::vector<std::string> V2Includes::Follow(const std::string& script, std::vector<std::string>* freed) {
  const std::string scriptDir = FullPath(FolderOf(script));
  const std::string scriptKey = Key(script);
  // What it included before counts until what it includes now is known,
  // so that a file it still includes is never freed.
  std::vector<std::string> before;
  if (const auto it = follows_.find(scriptKey); it != follows_.end()) before = it->second;
  std::vector<std::string> found, keys;
  std::unordered_set<std::string> seen{scriptKey};
  std::vector<std::string> todo{script};
  std::string text;
  while (!todo.empty()) {
    const std::string file = std::move(todo.back());
    todo.pop_back();
    if (!ReadText(file, files_, text)) continue;
    const ScriptModel model = ReadScriptModel(text);
    std::string folder = FolderOf(file);  // what a relative path starts from
    const std::string lineFile = FullPath(file);
    for (std::size_t i = 0; i < model.lines.size(); ++i) {
      const LineKind kind = model.model[i].kind;
      // A directive in a comment block or a section is text.
      if (kind != LineKind::Statement && kind != LineKind::Label && kind != LineKind::Class) continue;
      const IncludeLine line = ReadIncludeLine(LineBytes(text, model.lines[i]), scriptDir, lineFile);
      if (!line.isInclude || !line.resolvable) continue;
      std::string named;
      if (line.lib) {
        // <Name>, or for <Prefix_Name> the prefix's file when there is no
        // file of the whole name.
        const std::string lib = JoinPath(scriptDir, "Lib");
        named = Existing(FullPath(JoinPath(lib, line.target + ".ahk")));
        if (const std::size_t underscore = line.target.find('_');
            named.empty() && underscore != std::string::npos && underscore > 0)
          named = Existing(FullPath(JoinPath(lib, line.target.substr(0, underscore) + ".ahk")));
      } else {
        const std::string full = FullPath(IsAbsolutePath(line.target) ? line.target : JoinPath(folder, line.target));
        if (full.empty()) continue;
        // A folder is where the file's later relative paths start.
        if (IsDirectory(full)) {
          folder = full;
          continue;
        }
        named = Existing(full);
      }
      if (named.empty()) continue;
      std::string key = Key(named);
      if (!seen.insert(key).second) continue;
      Included& file = included_[key];
      file.path = named;
      ++file.by;
      keys.push_back(std::move(key));
      found.push_back(named);
      todo.push_back(std::move(named));
    }
  }
  std::vector<std::string> dropped;
  if (!before.empty()) dropped = Drop(scriptKey);
  follows_[scriptKey] = std::move(keys);
  if (freed) *freed = std::move(dropped);
  return found;
}

V2Scan::V2Scan(ScriptFiles& files, int jobs) : files_(files) {
  for (int j = 0; j < std::max(jobs, 1); ++j) threads_.emplace_back(&V2Scan::Work, this);
}

V2Scan::~V2Scan() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  added_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

// A thread is woken for every so many scripts, not for each: a wake costs
// more than the walk takes to find a script.
constexpr std::size_t kWakeEvery = 32;

void V2Scan::Add(std::string path) {
  std::size_t count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.push_back(std::move(path));
    declares_.push_back(0);
    identities_.emplace_back();
    count = paths_.size();
  }
  if (count % kWakeEvery == 0) added_.notify_one();
}

void V2Scan::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    added_.wait(lock, [&] { return done_ || next_ < paths_.size(); });
    if (next_ == paths_.size()) return;
    const std::size_t i = next_++;
    const std::string path = paths_[i];
    lock.unlock();
    std::optional<FileIdentity> identity;
    const bool declares = FileDeclaresV2(path, files_, &identity);
    // What cannot be opened is looked at as the walk would look at it.
    if (!identity) identity = IdentityOf(path);
    lock.lock();
    declares_[i] = declares;
    identities_[i] = identity;
  }
}

const std::vector<std::optional<FileIdentity>>& V2Scan::Identities() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  added_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  return identities_;
}

std::vector<bool> V2Scan::Included(const std::vector<bool>& counted) {
  Identities();
  std::vector<bool> included(paths_.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < paths_.size(); ++i) any = any || (counted[i] && declares_[i]);
  if (!any) return included;
  V2Includes includes(files_);
  for (std::size_t i = 0; i < paths_.size(); ++i)
    if (counted[i]) includes.Known(paths_[i]);
  for (std::size_t i = 0; i < paths_.size(); ++i)
    if (counted[i] && declares_[i]) includes.Follow(paths_[i]);
  for (std::size_t i = 0; i < paths_.size(); ++i)
    included[i] = counted[i] && !declares_[i] && includes.Includes(paths_[i]);
  return included;
}
