#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace qm {

// The steps of reading one item. The first step that failed is always kept,
// in one short line, so the closing message can tell a changed marketplace
// from a network fault; every step (requests, markers, records, the rule
// that ended the paging) is printed only when a printer is given, as the
// diagnosis does. Texts are GBK.
class StepLog {
  public:
    explicit StepLog(std::function<void(std::string_view)> print = {}) : print_(std::move(print)) {}
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    bool printing() const { return static_cast<bool>(print_); }
    void say(std::string_view line);

    // A request and what came back: the response headers as the fetch gave
    // them (empty: no answer), the body and the time it took.
    void request(std::string_view what, std::string_view address, std::string_view headers,
                 std::string_view body, std::chrono::steady_clock::duration took);
    // A marker looked for in `text` from byte `from` (counted from 1) and
    // where it stands; returns that position, -1 when it is not there.
    int marker(std::string_view what, std::string_view marker, std::string_view text, int from = 1);

    // The step that made the item fail; only the first counts. When a marker
    // was missing, the diagnosis shows it and a piece of the text where it
    // was expected, from byte `from` (0-based).
    void fail(std::string step, std::string_view missing_marker = {}, std::string_view text = {},
              size_t from = 0);
    const std::string& failed_step() const { return failed_; }

  private:
    std::function<void(std::string_view)> print_;
    std::string failed_;
};

// The HTTP status of the last response in a header block; 0 when none.
int response_status(std::string_view headers);

// Why a request gave nothing, for a failed step: no answer, an error status
// or an empty body.
std::string empty_answer_reason(std::string_view headers);

// At most `size` bytes of `text` from byte `from`, cut at characters, with
// line breaks and tabs shown as spaces.
std::string excerpt(std::string_view text, size_t from, size_t size = 160);

}  // namespace qm
