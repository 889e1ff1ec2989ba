#include "parallel_check.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// What a check wrote before its turn came, to be written in order.
struct Held {
  enum Kind { kLine, kFinding, kMessage, kSkipped } kind;
  std::string text;  // the line, the message, or the finding's statement
  Finding finding;   // its views are remade over `text` when written
  std::size_t snippetOffset = 0;
};

// One script: its check writes through here, which holds what comes
// before the script's turn and passes the rest on.
class Job : public ScriptSink {
 public:
  Job(const std::string& path, Output& output, CheckMessages& messages)
      : path_(path), output_(output), messages_(messages) {}

  void Clear() override {}
  void AddLine(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) output_.AddLine(line);
    else held_.push_back({Held::kLine, line, {}});
  }
  void AddFinding(const Finding& finding) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) {
      output_.AddFinding(finding);
      return;
    }
    Held held{Held::kFinding, std::string(finding.statement), finding};
    held.snippetOffset = static_cast<std::size_t>(finding.snippet.data() - finding.statement.data());
    held_.push_back(std::move(held));
  }
  void ShowMessage(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) messages_.ShowMessage(text);
    else held_.push_back({Held::kMessage, text, {}});
  }
  void Skipped() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) output_.SkipScript(path_);
    else held_.push_back({Held::kSkipped, {}, {}});
  }

  // The script's turn: what was held is written, what comes is passed on.
  // Returns the outcome once the check is done.
  CheckOutcome TakeTurn() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (Held& held : held_) {
      switch (held.kind) {
        case Held::kLine: output_.AddLine(held.text); break;
        case Held::kMessage: messages_.ShowMessage(held.text); break;
        case Held::kSkipped: output_.SkipScript(path_); break;
        case Held::kFinding: {
          Finding finding = held.finding;
          finding.statement = held.text;
          finding.snippet = std::string_view(held.text).substr(held.snippetOffset, finding.snippet.size());
          output_.AddFinding(finding);
          break;
        }
      }
    }
    held_.clear();
    held_.shrink_to_fit();
    current_ = true;
    done_.wait(lock, [&] { return finished_; });
    return outcome_;
  }

  void Finish(CheckOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
    finished_ = true;
    done_.notify_all();
  }

 private:
  const std::string& path_;
  Output& output_;
  CheckMessages& messages_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<Held> held_;
  bool current_ = false;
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

std::vector<CheckOutcome> CheckAll(const std::vector<std::string>& scripts, int jobs,
                                   Output& output, CheckMessages& messages,
                                   const CheckOne& check) {
  std::vector<CheckOutcome> outcomes;
  const bool several = scripts.size() > 1;
  auto oneAfterTheOther = [&] {
    Direct direct(output, messages);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      direct.path = &scripts[i];
      output.BeginScript(scripts[i], several);
      outcomes.push_back(check(i, direct));
    }
    return outcomes;
  };
  if (jobs <= 1 || !several) return oneAfterTheOther();

  const std::size_t ahead = 4 * static_cast<std::size_t>(jobs);  // scripts a thread may run ahead
  std::vector<std::unique_ptr<Job>> slots(scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i)
    slots[i] = std::make_unique<Job>(scripts[i], output, messages);
  std::mutex queue;
  std::condition_variable moved;
  std::size_t next = 0, written = 0;

  auto work = [&] {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock<std::mutex> lock(queue);
        moved.wait(lock, [&] { return next >= scripts.size() || next < written + ahead; });
        if (next >= scripts.size()) return;
        index = next++;
      }
      Job& job = *slots[index];
      job.Finish(check(index, job));
    }
  };
  std::vector<std::thread> threads;
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(jobs), scripts.size());
  try {
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The system would not start so many: go on with those started.
  }
  if (threads.empty()) return oneAfterTheOther();

  for (std::size_t i = 0; i < scripts.size(); ++i) {
    output.BeginScript(scripts[i], several);
    outcomes.push_back(slots[i]->TakeTurn());
    slots[i].reset();
    {
      std::lock_guard<std::mutex> lock(queue);
      written = i + 1;
    }
    moved.notify_all();
  }
  for (std::thread& t : threads) t.join();
  return outcomes;
}
