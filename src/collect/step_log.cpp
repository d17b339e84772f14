/*
 * Records the steps of reading one item. Printing goes through an optional printer, and the first
 * failed step is kept whether or not one is set. request prints a request with its status, size
 * and time. marker looks a marker up and prints where it stands. fail keeps the first failure and,
 * when printing, shows the missing marker and an excerpt where it was expected. The free functions
 * read the HTTP status from headers, explain an empty answer, and cut GBK-safe excerpts.
 */
#include "collect/step_log.h"

#include "text/gbk.h"
#include "text/text_primitives.h"

namespace qm {

void StepLog::say(std::string_view line) {
    if (print_) print_(line);
}

void StepLog::request(std::string_view what, std::string_view address, std::string_view headers,
                      std::string_view body, std::chrono::steady_clock::duration took) {
    // Without a printer nothing is measured or formatted.
    if (!print_) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    // A status of 0 means no status line was found and is reported as no answer.
    const int status = response_status(headers);
    print_("请求"_gbk + std::string(what) + "："_gbk + std::string(address));
    std::string line = "  ";
    line += status > 0 ? "状态 "_gbk + std::to_string(status) : "没有应答"_gbk;
    line +=
        "，"_gbk + std::to_string(body.size()) + " 字节，"_gbk + std::to_string(ms) + " 毫秒"_gbk;
    print_(line);
}

int StepLog::marker(std::string_view what, std::string_view marker, std::string_view text,
                    int from) {
    // Without a printer no search is made and -1 comes back.
    if (!print_) return -1;
    const int at = find_text(text, marker, from, true);
    print_("  "_gbk + std::string(what) + " 标记 "_gbk + std::string(marker) +
           (at > 0 ? "：找到，第 "_gbk + std::to_string(at) + " 字节"_gbk : "：没有找到"_gbk));
    return at;
}

void StepLog::fail(std::string step, std::string_view missing_marker, std::string_view text,
                   size_t from) {
    // Later calls are ignored entirely, including their printing.
    if (!failed_.empty()) return;
    failed_ = std::move(step);
    if (!print_) return;
    print_("失败的步骤："_gbk + failed_);
    if (!missing_marker.empty()) {
        print_("  没有找到的标记："_gbk + std::string(missing_marker));
        print_("  应在此处（第 "_gbk + std::to_string(from + 1) + " 字节起）："_gbk +
               excerpt(text, from));
    }
}

int response_status(std::string_view headers) {
    int status = 0;
    size_t at = 0;
    // Every "HTTP/" line is read, so the last one wins. With "100 Continue" followed by "200 OK"
    // the result is 200.
    while ((at = headers.find("HTTP/", at)) != std::string_view::npos) {
        const size_t space = headers.find(' ', at);
        at += 5;
        // Stops when there is no space or fewer than three characters follow it.
        if (space == std::string_view::npos || space + 4 > headers.size()) break;
        int code = 0;
        for (size_t i = space + 1; i < space + 4; ++i)
            code =
                (headers[i] >= '0' && headers[i] <= '9') ? code * 10 + (headers[i] - '0') : -1000;
        if (code >= 100) status = code;
    }
    return status;
}

std::string empty_answer_reason(std::string_view headers) {
    const int status = response_status(headers);
    if (status == 0) return "没有应答（网络、代理或超时）"_gbk;
    if (status >= 400) return "服务器应答 HTTP "_gbk + std::to_string(status);
    // For example, a 200 status with an empty body lands here.
    return "应答为空"_gbk;
}

std::string excerpt(std::string_view text, size_t from, size_t size) {
    // Walk from the start so a cut never lands inside a character.
    size_t begin = 0;
    while (begin < from && begin < text.size()) {
        // A byte of 0x80 or more opens a two-byte GBK character.
        const size_t step = static_cast<unsigned char>(text[begin]) >= 0x80 ? 2 : 1;
        // begin stops at the last character start not past `from`. With two two-byte characters
        // and from 3, begin is 2.
        if (begin + step > from) break;
        begin += step;
    }
    std::string out;
    size_t at = begin;
    while (at < text.size() && at - begin < size) {
        const size_t step = static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
        // A character that would cross the end of the text or the size limit is left out whole.
        if (at + step > text.size() || at + step - begin > size) break;
        const char c = text[at];
        if (step == 1 && (c == '\r' || c == '\n' || c == '\t'))
            out += ' ';
        else
            out.append(text.substr(at, step));
        at += step;
    }
    return out;
}

}  // namespace qm
