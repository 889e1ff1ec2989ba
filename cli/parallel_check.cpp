#include "parallel_check.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// While less than this is held, threads may run further ahead of the
// script being written.
constexpr std::size_t kHeldBudget = 4 << 20;

// What a check wrote before its turn came, to be written in order. The
// texts of all of a script's events go into one string, so that holding an
// event costs no allocation of its own.
struct Held {
  enum Kind { kLine, kFinding, kMessage, kSkipped, kEnd } kind;
  std::size_t at, size;  // the text in the script's string: the line, the
                         // message, or the finding's statement
  Finding finding;       // its views are remade over the text when written
  std::size_t snippetAt = 0;
  std::int64_t reported = 0, milliseconds = 0;  // kEnd; for kSkipped, reported is 1 for v2's included code
};

// One script: its check writes through here, which holds what comes before
// the script's turn and passes the rest on.
class Job : public ScriptSink {
 public:
  Job(const std::string& path, Output& output, CheckMessages& messages,
      std::atomic<std::size_t>& heldBytes)
      : path_(path), output_(output), messages_(messages), heldBytes_(heldBytes) {}

  void Clear() override {}
  void AddLine(const std::string& line) override {
    if (PassOn()) output_.AddLine(line);
    else Hold(Held::kLine, line);
  }
  void AddFinding(const Finding& finding) override {
    if (PassOn()) return output_.AddFinding(finding);
    Held& held = Hold(Held::kFinding, finding.statement);
    held.finding = finding;
    held.snippetAt = static_cast<std::size_t>(finding.snippet.data() - finding.statement.data());
  }
  void ShowMessage(const std::string& text) override {
    if (PassOn()) messages_.ShowMessage(text);
    else Hold(Held::kMessage, text);
  }
  void Skipped(bool includedByV2) override {
    if (PassOn()) return output_.SkipScript(path_, includedByV2);
    Hold(Held::kSkipped, {}).reported = includedByV2;
  }
  void EndScript(std::int64_t reported, std::int64_t milliseconds) override {
    if (PassOn()) return output_.EndScript(reported, milliseconds);
    Held& held = Hold(Held::kEnd, {});
    held.reported = reported;
    held.milliseconds = milliseconds;
  }
  bool TakesAccepted() const override { return output_.TakesAccepted(); }

  // The script's turn. A check that is done has what it held written here;
  // one still going writes it itself at what it gives next, and from then
  // on passes all on. Returns whether the check is done, so that the
  // caller hands the turn on.
  bool TakeTurn(bool several) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_.BeginScript(path_, several);
    if (finished_) {
      WriteHeld();
      return true;
    }
    // Set last, so that the check, which reads it without the lock,
    // writes only once what came before is out.
    current_.store(true, std::memory_order_release);
    turnCame_.notify_all();
    return false;
  }

  // Nothing the check writes from now on is kept or passed on, and a check
  // waiting for its turn goes on.
  void Discard() {
    std::lock_guard<std::mutex> lock(mutex_);
    discarded_.store(true, std::memory_order_relaxed);
    turnCame_.notify_all();
  }

  // The check is done. Returns whether it was the script's turn, so that
  // the caller hands the turn on; what was held is then written first.
  bool Finish(CheckOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
    finished_ = true;
    if (!Current()) return false;
    WriteHeld();
    return true;
  }

  CheckOutcome outcome() const { return outcome_; }

 private:
  // Once set, current_ stays set: the check's thread may then write
  // without taking the lock.
  bool Current() const { return current_.load(std::memory_order_acquire); }
  // Whether to pass on what comes rather than hold it; what was held goes
  // first. While too much is held by all scripts, the check waits for its
  // turn instead of holding more, so memory stays bounded whatever the
  // scripts.
  bool PassOn() {
    if (!Current() && heldBytes_.load(std::memory_order_relaxed) >= kHeldBudget) {
      std::unique_lock<std::mutex> lock(mutex_);
      turnCame_.wait(lock, [&] { return Current() || discarded_.load(std::memory_order_relaxed); });
    }
    if (!Current()) return false;
    if (!held_.empty()) WriteHeld();
    return true;
  }
  // By the one thread that may write, once the turn came.
  void WriteHeld() {
    for (const Held& held : held_) {
      const std::string_view text = std::string_view(texts_).substr(held.at, held.size);
      switch (held.kind) {
        case Held::kLine: output_.AddLine(std::string(text)); break;
        case Held::kMessage: messages_.ShowMessage(std::string(text)); break;
        case Held::kSkipped: output_.SkipScript(path_, held.reported != 0); break;
        case Held::kEnd: output_.EndScript(held.reported, held.milliseconds); break;
        case Held::kFinding: {
          Finding finding = held.finding;
          finding.statement = text;
          finding.snippet = text.substr(held.snippetAt, finding.snippet.size());
          output_.AddFinding(finding);
          break;
        }
      }
    }
    heldBytes_ -= texts_.size() + held_.size() * sizeof(Held);
    std::vector<Held>().swap(held_);
    std::string().swap(texts_);
  }
  Held& Hold(Held::Kind kind, std::string_view text) {
    if (discarded_.load(std::memory_order_relaxed)) {
      heldBytes_ -= texts_.size() + held_.size() * sizeof(Held);
      held_.clear();
      texts_.clear();
    }
    held_.push_back({kind, texts_.size(), text.size(), {}});
    texts_.append(text);
    heldBytes_ += text.size() + sizeof(Held);
    return held_.back();
  }

  const std::string& path_;
  Output& output_;
  CheckMessages& messages_;
  std::atomic<std::size_t>& heldBytes_;
  std::mutex mutex_;
  std::condition_variable turnCame_;
  // The check's thread's alone until it finishes, then the lock's.
  std::vector<Held> held_;
  std::string texts_;
  std::atomic<bool> current_{false};
  std::atomic<bool> discarded_{false};
  bool finished_ = false;
  CheckOutcome outcome_ = CheckOutcome::Clean;
};

// Writes straight through, for one script after the other.
class Direct : public ScriptSink {
 public:
  Direct(Output& output, CheckMessages& messages) : output_(output), messages_(messages) {}
  void Clear() override {}
  void AddLine(const std::string& line) override { output_.AddLine(line); }
  void AddFinding(const Finding& finding) override { output_.AddFinding(finding); }
  void ShowMessage(const std::string& text) override { messages_.ShowMessage(text); }
  void Skipped(bool includedByV2) override { output_.SkipScript(*path, includedByV2); }
  void EndScript(std::int64_t reported, std::int64_t milliseconds) override {
    output_.EndScript(reported, milliseconds);
  }
  bool TakesAccepted() const override { return output_.TakesAccepted(); }
  const std::string* path = nullptr;

 private:
  Output& output_;
  CheckMessages& messages_;
};

}  // namespace

// No thread waits for another's output: the thread that finishes the
// script whose turn it is hands the turn to the next script, writing it
// whole when it is done already, and so on. This thread finds the scripts
// while the others check them, then checks too.
std::vector<CheckOutcome> CheckAll(const FindScripts& find, const std::function<bool()>& start,
                                   int jobs, Output& output, CheckMessages& messages,
                                   const CheckOne& check) {
  std::vector<CheckOutcome> outcomes;
  if (jobs <= 1) {
    std::vector<ScriptToCheck> scripts;
    find([&](ScriptToCheck script) { scripts.push_back(std::move(script)); });
    if (!start()) return outcomes;
    const bool several = scripts.size() > 1;
    Direct direct(output, messages);
    for (const ScriptToCheck& script : scripts) {
      direct.path = &script.path;
      output.BeginScript(script.path, several);
      outcomes.push_back(check(script, direct));
    }
    return outcomes;
  }

  // Scripts and their jobs, as they are found; a deque keeps them in place.
  struct Script {
    ScriptToCheck script;
    std::unique_ptr<Job> job;
  };
  std::deque<Script> scripts;
  std::atomic<std::size_t> heldBytes{0};
  const std::size_t ahead = 4 * static_cast<std::size_t>(jobs);  // scripts ahead, whatever is held
  std::mutex queue;
  std::condition_variable moved;
  std::size_t found = 0;    // scripts found so far
  bool allFound = false;
  std::size_t next = 0;     // the next script to check
  std::size_t turn = 0;     // the script whose turn it is; the first one comes once all are found
  std::size_t waiting = 0;  // threads waiting for a script or for the turn to move on
  bool several = false;
  bool cancelled = false;

  // Runs only once all are found: nothing is added to `scripts` any more.
  auto handOn = [&](std::size_t from) {
    std::size_t k = from;
    while (k < found && scripts[k].job->TakeTurn(several)) ++k;
    std::lock_guard<std::mutex> lock(queue);
    turn = k;
    if (waiting > 0) moved.notify_all();
  };
  auto work = [&] {
    for (;;) {
      std::size_t index;
      Script* script;  // stays in place: the deque only grows at its end
      {
        std::unique_lock<std::mutex> lock(queue);
        for (;;) {
          if (cancelled || (allFound && next >= found)) return;
          const bool room = next < turn + ahead || heldBytes.load() < kHeldBudget;
          if (next < found && room) break;
          ++waiting;
          moved.wait(lock);
          --waiting;
        }
        index = next++;
        script = &scripts[index];
      }
      if (script->job->Finish(check(script->script, *script->job))) handOn(index + 1);
    }
  };

  // Threads are started as scripts are found, so that a large --jobs costs
  // nothing for a few scripts.
  std::vector<std::thread> threads;
  bool canStart = true;
  find([&](ScriptToCheck script) {
    {
      std::lock_guard<std::mutex> lock(queue);
      scripts.push_back({std::move(script), nullptr});
      scripts.back().job = std::make_unique<Job>(scripts.back().script.path, output, messages, heldBytes);
      ++found;
      if (waiting > 0) moved.notify_all();
    }
    if (canStart && threads.size() + 1 < static_cast<std::size_t>(jobs)) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        canStart = false;  // the system would not start more: go on with those started
      }
    }
  });
  const bool go = start();
  {
    std::lock_guard<std::mutex> lock(queue);
    allFound = true;
    cancelled = !go;
    several = found > 1;
    if (waiting > 0) moved.notify_all();
  }
  if (!go) {
    for (Script& script : scripts) script.job->Discard();
    for (std::thread& t : threads) t.join();
    return outcomes;
  }
  if (found > 0) {
    if (scripts[0].job->TakeTurn(several)) handOn(1);
  }
  work();  // this thread checks too
  for (std::thread& t : threads) t.join();
  for (const Script& script : scripts) outcomes.push_back(script.job->outcome());
  return outcomes;
}
