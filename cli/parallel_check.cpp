#include "parallel_check.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// What a check wrote before its turn came, to be written in order. The
// texts of all of a script's events go into one string, so that holding an
// event costs no allocation of its own.
struct Held {
  enum Kind { kLine, kFinding, kMessage, kSkipped } kind;
  std::size_t at, size;  // the text in the script's string: the line, the
                         // message, or the finding's statement
  Finding finding;       // its views are remade over the text when written
  std::size_t snippetAt = 0;
};

// One script: its check writes through here, which holds what comes before
// the script's turn and passes the rest on.
class Job : public ScriptSink {
 public:
  Job(const std::string& path, Output& output, CheckMessages& messages)
      : path_(path), output_(output), messages_(messages) {}

  void Clear() override {}
  void AddLine(const std::string& line) override {
    if (Current()) return output_.AddLine(line);
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) output_.AddLine(line);
    else Hold(Held::kLine, line);
  }
  void AddFinding(const Finding& finding) override {
    if (Current()) return output_.AddFinding(finding);
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) return output_.AddFinding(finding);
    Held& held = Hold(Held::kFinding, finding.statement);
    held.finding = finding;
    held.snippetAt = static_cast<std::size_t>(finding.snippet.data() - finding.statement.data());
  }
  void ShowMessage(const std::string& text) override {
    if (Current()) return messages_.ShowMessage(text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) messages_.ShowMessage(text);
    else Hold(Held::kMessage, text);
  }
  void Skipped() override {
    if (Current()) return output_.SkipScript(path_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) output_.SkipScript(path_);
    else Hold(Held::kSkipped, {});
  }

  // The script's turn: what was held is written, what comes from now on is
  // passed on. Returns whether its check is done already.
  bool TakeTurn(bool several) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_.BeginScript(path_, several);
    for (const Held& held : held_) {
      const std::string_view text = std::string_view(texts_).substr(held.at, held.size);
      switch (held.kind) {
        case Held::kLine: output_.AddLine(std::string(text)); break;
        case Held::kMessage: messages_.ShowMessage(std::string(text)); break;
        case Held::kSkipped: output_.SkipScript(path_); break;
        case Held::kFinding: {
          Finding finding = held.finding;
          finding.statement = text;
          finding.snippet = text.substr(held.snippetAt, finding.snippet.size());
          output_.AddFinding(finding);
          break;
        }
      }
    }
    std::vector<Held>().swap(held_);
    std::string().swap(texts_);
    // Set last, so that the check, which reads it without the lock, writes
    // straight through only once what was held is out.
    current_.store(true, std::memory_order_release);
    return finished_;
  }

  // The check is done. Returns whether it was the script's turn, so that
  // the caller hands the turn on.
  bool Finish(CheckOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
    finished_ = true;
    return current_;
  }

  CheckOutcome outcome() const { return outcome_; }

 private:
  // Once set, current_ stays set: the check's thread may then write
  // without taking the lock.
  bool Current() const { return current_.load(std::memory_order_acquire); }
  Held& Hold(Held::Kind kind, std::string_view text) {
    held_.push_back({kind, texts_.size(), text.size(), {}});
    texts_.append(text);
    return held_.back();
  }

  const std::string& path_;
  Output& output_;
  CheckMessages& messages_;
  std::mutex mutex_;
  std::vector<Held> held_;
  std::string texts_;
  std::atomic<bool> current_{false};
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
  void Skipped() override { output_.SkipScript(*path); }
  const std::string* path = nullptr;

 private:
  Output& output_;
  CheckMessages& messages_;
};

}  // namespace

// No thread waits for another's output: the thread that finishes the
// script whose turn it is hands the turn to the next script, writing it
// whole when it is done already, and so on.
std::vector<CheckOutcome> CheckAll(const std::vector<std::string>& scripts, int jobs,
                                   Output& output, CheckMessages& messages,
                                   const CheckOne& check) {
  std::vector<CheckOutcome> outcomes;
  const bool several = scripts.size() > 1;
  if (jobs <= 1 || !several) {
    Direct direct(output, messages);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      direct.path = &scripts[i];
      output.BeginScript(scripts[i], several);
      outcomes.push_back(check(i, direct));
    }
    return outcomes;
  }

  std::vector<std::unique_ptr<Job>> slots(scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i)
    slots[i] = std::make_unique<Job>(scripts[i], output, messages);
  const std::size_t ahead = 4 * static_cast<std::size_t>(jobs);  // scripts a thread may run ahead
  std::mutex queue;
  std::condition_variable moved;
  std::size_t next = 0;     // the next script to check
  std::size_t turn = 0;     // the script whose turn it is
  std::size_t waiting = 0;  // threads waiting for the turn to move on

  auto handOn = [&](std::size_t from) {
    std::size_t k = from;
    while (k < scripts.size() && slots[k]->TakeTurn(several)) ++k;
    std::lock_guard<std::mutex> lock(queue);
    turn = k;
    if (waiting > 0) moved.notify_all();
  };
  auto work = [&] {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock<std::mutex> lock(queue);
        while (next < scripts.size() && next >= turn + ahead) {
          ++waiting;
          moved.wait(lock);
          --waiting;
        }
        if (next >= scripts.size()) return;
        index = next++;
      }
      Job& job = *slots[index];
      if (job.Finish(check(index, job))) handOn(index + 1);
    }
  };

  slots[0]->TakeTurn(several);
  std::vector<std::thread> threads;
  const std::size_t others = std::min<std::size_t>(static_cast<std::size_t>(jobs), scripts.size()) - 1;
  try {
    for (std::size_t i = 0; i < others; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The system would not start so many: go on with those started.
  }
  work();  // this thread checks too
  for (std::thread& t : threads) t.join();
  for (const auto& slot : slots) outcomes.push_back(slot->outcome());
  return outcomes;
}
