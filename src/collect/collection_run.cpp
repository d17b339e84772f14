/*
 * Drives a collection run over the lines of the item list from the start button. Each line at or
 * past the window's start index is collected and its text written to a file under the output
 * directory, and failures are tallied into a RunSummary that ends as a completion message.
 * Settings are read afresh before and after every item. The line number is written back into the
 * start index as the run goes, so the index tracks the line in hand. A click during the run
 * becomes request_stop, whose flag the loop checks after each line.
 */
#include "collect/collection_run.h"

#include <set>
#include <string>
#include <utility>

#include "collect/collect_item.h"
#include "collect/collect_settings.h"
#include "collect/file_name.h"
#include "collect/item_list.h"
#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "store/review_store.h"
#include "window/message_box.h"
#include "window/window_access.h"
#include "text/gbk.h"
#include "text/text_to_int.h"

namespace qm {

namespace {

const std::string& idle_caption() { return "开始采集"_gbk; }
const std::string& info_title() { return "信息："_gbk; }
// How many line numbers of failed items the completion message lists.
constexpr size_t kListedLines = 10;

// Where an item's file goes: the output directory, the cleaned title and the
// extension. A name this run has already written gets the item ID appended,
// so two items of one title do not share a file.
// The name is made in GBK and converted once; the directory stays the path it is.
std::filesystem::path output_path(const FormValues& settings, const ItemResult& result,
                                  const std::set<std::filesystem::path>& written) {
    const std::string suffix = "." + settings.text(controls::output_extension());
    const std::filesystem::path& directory = settings.path(controls::output_directory());
    // The title is cleaned and cut so that name and suffix fit the name limit together; only a
    // path already in `written` falls through to the tagged name.
    std::filesystem::path path = directory / to_fs_path(item_file_name(result.title, result.item_id, suffix) + suffix);
    if (!written.contains(path)) return path;
    std::string id = result.item_id;
    // The tag is "_" and the cleaned ID, itself cut to leave room for "_" and the suffix; the
    // title is then cut to leave room for tag and suffix, so title A, ID 123, extension txt gives
    // A_123.txt.
    const std::string tag = "_" + fit_file_name(clean_file_name(id), "_" + suffix);
    return directory / to_fs_path(item_file_name(result.title, result.item_id, tag + suffix) + tag + suffix);
}

std::string line_list(const std::vector<int>& lines, int count) {
    std::string text = "第 "_gbk;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "、"_gbk;
        text += std::to_string(lines[i]);
    }
    text += " 行"_gbk;
    if (count > static_cast<int>(lines.size())) text += "等"_gbk;
    return text;
}

std::string completion_text(const RunSummary& summary) {
    std::string text = "采集完成！"_gbk;
    if (summary.failed_items > 0) {
        // Failures whose item page was not read are all failures minus those whose review list
        // failed; the wording then says pages only, lists only, or neither when both kinds occur.
        const int pages_unread = summary.failed_items - summary.failed_review_lists;
        const std::string what = summary.failed_review_lists == 0 ? " 个商品的商品页未能读取，没有采集："_gbk
                                 : pages_unread == 0             ? " 个商品的评论未能读取，没有采集："_gbk
                                                                 : " 个商品未能采集："_gbk;
        text += "\r\n";
        // In a run from the store a failure means the item was not in the store, and that wording
        // replaces the page or list one.
        text += "有 "_gbk + std::to_string(summary.failed_items) +
                (summary.from_store ? " 个商品不在评论库里，没有生成："_gbk : what) +
                line_list(summary.failed_lines, summary.failed_items) + "。"_gbk;
        // Tells a changed marketplace (a marker no longer found) from a network fault.
        if (!summary.first_failed_step.empty()) {
            text += "\r\n";
            text += "第 "_gbk + std::to_string(summary.first_failed_line) + " 行失败在："_gbk +
                    summary.first_failed_step + "。"_gbk;
        }
    }
    if (summary.failed_writes > 0) {
        text += "\r\n";
        text += "有 "_gbk + std::to_string(summary.failed_writes) + " 个商品文件未能写入，第一个是："_gbk +
                path_display_text(summary.first_failed_path);
        if (!summary.first_write_error.empty()) text += "（"_gbk + summary.first_write_error + "）"_gbk;
    }
    if (summary.items_stopped_by_verification > 0) {
        text += "\r\n";
        text += "有 "_gbk + std::to_string(summary.items_stopped_by_verification) +
                " 个商品被淘宝的安全验证中止采集，请加大请求间隔、更换代理或登录后再试。"_gbk;
    }
    if (!summary.store_notice.empty()) {
        text += "\r\n";
        text += summary.store_notice;
    }
    if (summary.stopped_line > 0) {
        text += "\r\n";
        // stopped_item_written tells whether the stopped line's file was written after the stop
        // was asked for.
        text += "已停止：第 "_gbk + std::to_string(summary.stopped_line) +
                (summary.stopped_item_written ? " 行的商品只写入了停止前读到的评论。"_gbk
                                              : " 行的商品没有采集完，未写入文件。"_gbk);
    }
    return text;
}

}  // namespace

CollectionRun::CollectionRun(CollectEnvironment env) : env_(std::move(env)), context_(env_.web, env_.regex) {
    // Without a settings source the window's own form is read each time; set_status lets the
    // paging show progress on the start button's caption.
    if (!env_.settings) env_.settings = window_form_source(main_window_form(), env_.window);
    context_.market = env_.rules;
    context_.set_status = [this](std::string_view text) {
        env_.window.set_text(controls::start_button(), text);
    };
}

void CollectionRun::click_start() {
    // Any click while running or stopping only asks for a stop; an idle click calls run(), which
    // returns when the whole run has ended.
    if (state_ != CollectionState::idle) {
        request_stop();
        return;
    }
    run();
}

void CollectionRun::request_stop() {
    if (state_ == CollectionState::idle) return;
    state_ = CollectionState::stopping;
    env_.window.set_text(controls::start_button(), "正在停止.."_gbk);
    // The loop reads this flag after each line and ends the run there.
    context_.stop_requested = true;
}

void CollectionRun::run() {
    WindowAccess& window = env_.window;
    const FormValues at_start = settings_now();
    ItemListReader list;
    if (!list.open(at_start.path(controls::item_list_path()))) {
        // No run without a readable list; the summary is still reset, so last_summary() reports
        // item_list_opened as false.
        summary_ = RunSummary();
        env_.messages.show_message("请先选择保存商品ID或商品地址的文本文件！"_gbk, info_title(),
                                   MessageIcon::information, MessageButtons::ok);
        return;
    }

    // The context lives across runs, so every counter the summary takes from it is reset here.
    context_.stop_requested = false;
    context_.files_written = 0;
    context_.items_stopped_by_verification = 0;
    context_.request_interval_ms = env_.request_interval_ms;
    summary_ = RunSummary();
    summary_.item_list_opened = true;
    summary_.from_store = from_store_;
    context_.store = nullptr;
    context_.from_store = from_store_;
    // The store is lent only when it opens and the run is from the store or not a preview.
    if (store_ && (from_store_ || !at_start.is_checked(controls::preview_only())) && store_->open())
        context_.store = store_;
    state_ = CollectionState::running;
    window.set_text(controls::start_button(), "正在采集.."_gbk);
    // Kept so that a preview can put the start index back as it was.
    const std::string kept_start_index = window.text(controls::start_index());

    const auto count_failed = [this](int line_number, const std::string& step) {
        // Only the first kListedLines line numbers are kept, but failed_items counts every
        // failure; the first one also records its line and step.
        if (summary_.failed_lines.size() < kListedLines) summary_.failed_lines.push_back(line_number);
        if (summary_.failed_items++ == 0) {
            summary_.first_failed_line = line_number;
            summary_.first_failed_step = step;
        }
    };
    std::set<std::filesystem::path> written;  // paths this run has written
    std::string line;
    bool too_long = false;
    int line_number = 0;
    while (list.next(line, too_long)) {
        ++line_number;
        // The start index is read afresh for each line, so raising it during a run skips lines;
        // lines before it are numbered but not collected.
        if (line_number < text_to_int(window.text(controls::start_index()))) continue;
        window.set_text(controls::start_index(), std::to_string(line_number));
        if (too_long) {
            // A too-long line is counted as failed with its own step text and is never collected;
            // an empty line is skipped without counting.
            count_failed(line_number, "这一行超过 64 KiB，不是商品地址"_gbk);
        } else if (!line.empty()) {
            const CollectSettings settings = collect_settings_from(settings_now());
            const ItemResult result = collect_item(line, settings, context_);
            // Window events ran while the item was read: what follows goes by the settings as they are now.
            const FormValues after_item = settings_now();
            // A preview shows the item's text in a message box and ends the run before its line is
            // counted or written.
            if (after_item.is_checked(controls::preview_only())) {
                env_.messages.show_message(result.text, result.title, MessageIcon::information,
                                           MessageButtons::ok);
                break;
            }
            // An item page given up for the stop is the stopped item's, not a failure.
            if (!result.resolved && !context_.stop_requested) {
                count_failed(line_number, result.failed_step);
            } else if (result.resolved && !result.failed_step.empty()) {
                count_failed(line_number, result.failed_step);
                ++summary_.failed_review_lists;
            }
            if (!result.text.empty()) {
                // Built from the settings read after the item, so a directory or extension changed
                // meanwhile applies to this file.
                const std::filesystem::path path = output_path(after_item, result, written);
                create_parent_directories(path);
                WriteResult saved = replace_file(path, result.text);
                if (saved.ok) {
                    ++context_.files_written;
                    // A path is recorded only after a successful write, so a failed write does not
                    // push a later item of the same title onto a tagged name.
                    written.insert(path);
                    // The store keeps the file for the item, and a later run from the store reads
                    // it back as the table's own file.
                    if (context_.store) context_.store->set_output_file(result.item_id, path.native());
                    if (context_.stop_requested) summary_.stopped_item_written = true;
                } else if (summary_.failed_writes++ == 0) {
                    summary_.first_failed_path = path;
                    summary_.first_write_error = std::move(saved.reason);
                }
            }
        }
        // Checked after every line, collected or not, so stopped_line is the line that was in
        // hand.
        if (context_.stop_requested) {
            summary_.stopped_line = line_number;
            break;
        }
    }

    const bool preview = settings_now().is_checked(controls::preview_only());
    if (preview) {
        window.set_text(controls::start_index(), kept_start_index);
    } else {
        // Otherwise the index moves one past its current value, so the next run starts after the
        // last line reached, the stopped one included.
        window.set_text(controls::start_index(),
                        std::to_string(static_cast<long long>(text_to_int(window.text(controls::start_index()))) + 1));
    }
    summary_.files_written = context_.files_written;
    summary_.items_stopped_by_verification = context_.items_stopped_by_verification;
    // Any notice the store has is taken once, at the end of each run.
    if (store_) summary_.store_notice = store_->take_notice();
    // Idle and the caption restored before the message box, so the button reads 开始采集 while the
    // message shows.
    state_ = CollectionState::idle;
    window.set_text(controls::start_button(), idle_caption());
    // A preview ends without a completion message; its item text was the message.
    if (!preview)
        env_.messages.show_message(completion_text(summary_), info_title(), MessageIcon::information,
                                   MessageButtons::ok);
}

}  // namespace qm
