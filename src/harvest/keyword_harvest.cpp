#include "harvest/keyword_harvest.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "collect/verification.h"
#include "harvest/harvest_report.h"
#include "harvest/id_file.h"
#include "settings/keyword_window_settings.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "text/text_between.h"
#include "text/text_primitives.h"
#include "text/text_to_int.h"
#include "web/market_hosts.h"
#include "web/web_access.h"
#include "window/message_box.h"
#include "window/pending_events.h"
#include "window/window_access.h"

namespace qm {

namespace {

const std::string& idle_caption() { return "采集"_gbk; }
const std::string& running_caption() { return "停止"_gbk; }
const std::string& stopping_caption() { return "停止中"_gbk; }
const std::string& check_caption() { return "等待验证.."_gbk; }
const std::string& info_title() { return "信息："_gbk; }

// Where a result page keeps its entries, in one of its two layouts.
struct ResultLayout {
    LenientMarkers block, entry;
};

// The markers are kept as written in the page templates they were taken
// from, with '' for each double quote.
std::string with_quotes(std::string_view stored) { return replace_text(stored, "''", "\""); }

ResultLayout make_layout(std::string_view block_left, std::string_view block_right, std::string_view entry_left,
                         std::string_view entry_right) {
    return {{with_quotes(block_left), with_quotes(block_right)}, {with_quotes(entry_left), with_quotes(entry_right)}};
}

// The block of results of a page: the list layout's, else the grid's.
std::string_view result_block(std::string_view page, const ResultLayout& list, const ResultLayout& grid,
                              const ResultLayout*& layout) {
    int position = 0;
    layout = &list;
    const std::string_view block = text_between_lenient_view(page, list.block, position);
    if (!block.empty()) return block;
    position = 0;
    layout = &grid;
    return text_between_lenient_view(page, grid.block, position);
}

ResultLayout list_layout(const SearchRules& rules) {
    return make_layout(rules.list_block_left, rules.list_block_right, rules.list_entry_left, rules.list_entry_right);
}

ResultLayout grid_layout(const SearchRules& rules) {
    return make_layout(rules.grid_block_left, rules.grid_block_right, rules.grid_entry_left, rules.grid_entry_right);
}

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// How many lost pages the closing message names one by one.

std::string closing_message(const HarvestSummary& summary) {
    std::string text = harvest_headline(summary.ids_written, summary.complete() && summary.file_written);
    const auto line = [&text](const std::string& more) {
        text += "\r\n";
        text += more;
    };
    if (summary.verification_page > 0) {
        line((summary.verification_page > 1
                  ? "淘宝在第 "_gbk + std::to_string(summary.verification_page - 1) + " 页之后要求安全验证"_gbk
                  : "淘宝在第 1 页就要求安全验证"_gbk) +
             "，采集已提前结束。请先在主界面点“登录淘宝”登录（并通过验证），或加大请求间隔、更换代理后再试。"_gbk);
    }
    if (!summary.lost.empty()) line(lost_pages_line(summary.lost));
    append_id_file_lines(text, summary.path, summary.file_error, summary.file_written);
    return text;
}

std::string file_failure_message(std::string_view path) {
    std::string text = "无法创建保存文件："_gbk;
    text += path;
    text += "\r\n";
    text += "请检查文件夹是否存在、能否写入，或用【选择文件】另选一个文件。"_gbk;
    return text;
}

// The marketplace's check instead of results. A page with results is no
// check, whatever login links its header carries.
bool is_search_check(std::string_view page, const ResultLayout& list, const ResultLayout& grid,
                     const VerificationRules& rules) {
    const ResultLayout* layout = nullptr;
    // The block searches first: on a page with results they end the question
    // without a scan of the whole page for each check marker.
    return !page.empty() && result_block(page, list, grid, layout).empty() && is_verification_page(page, rules);
}

}  // namespace

std::string url_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_ascii_alnum(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

const std::string& keyword_sort_key(int position, const SearchRules& rules) {
    return position >= 0 && position < 3 ? rules.sort_keys[static_cast<size_t>(position)] : rules.sort_keys[0];
}

std::string keyword_search_address(std::string_view keyword, std::string_view sort_key, int page,
                                   const SearchRules& rules) {
    const std::string word = url_encode(keyword);
    const std::string offset = std::to_string((static_cast<long long>(page) - 1) * rules.page_step);
    return fill_address(rules.address,
                        {{placeholder_keyword(), word}, {placeholder_sort(), sort_key}, {placeholder_offset(), offset}});
}

KeywordInputs keyword_inputs_from(const FormValues& values) {
    return {
        .output_path = values.text(keyword_controls::output_path()),
        .sort_position = values.selected_index(keyword_controls::sort_order()),
        .page_count = text_to_int(values.text(keyword_controls::page_count())),
        .keyword = values.text(keyword_controls::keyword()),
    };
}

KeywordHarvest::KeywordHarvest(HarvestEnvironment env) : env_(std::move(env)) {
    // Only an entry's first ID counts: its search ends there instead of
    // reading the rest of the entry for more. The pattern's every attempt
    // takes a few engine steps, so no text can reach the work budget: it runs
    // without one.
    id_regex_.set_pattern("id=(\\d+)", true, true, false);
    if (!env_.pause) env_.pause = pause_with_events;
    reads_window_ = !env_.settings;
    if (!env_.settings) env_.settings = window_form_source(keyword_window_form(), env_.window);
}

std::string KeywordHarvest::keyword_now() {
    // Read between a page's arrival and the next request: from the window's
    // own controls only the word's is read, not the whole form.
    return reads_window_ ? env_.window.text(keyword_controls::keyword()) : keyword_inputs_from(env_.settings()).keyword;
}

void KeywordHarvest::click_harvest() {
    if (state_ != KeywordHarvestState::idle) {
        request_stop();
        return;
    }
    run();
}

void KeywordHarvest::request_stop() {
    if (state_ != KeywordHarvestState::idle) set_state(KeywordHarvestState::stopping);
}

void KeywordHarvest::set_state(KeywordHarvestState state) {
    state_ = state;
    const std::string* caption = &idle_caption();
    switch (state) {
    case KeywordHarvestState::idle: caption = &idle_caption(); break;
    case KeywordHarvestState::running: caption = &running_caption(); break;
    case KeywordHarvestState::waiting_for_check: caption = &check_caption(); break;
    case KeywordHarvestState::stopping: caption = &stopping_caption(); break;
    }
    env_.window.set_text(keyword_controls::harvest_button(), *caption);
}

void KeywordHarvest::run() {
    WindowAccess& window = env_.window;
    summary_ = HarvestSummary();
    set_state(KeywordHarvestState::running);
    const KeywordInputs inputs = keyword_inputs_from(env_.settings());

    // A harvest that could write nothing is not started: no page is asked
    // for. The file itself is written whole at the end.
    summary_.path = inputs.output_path;
    if (!file_can_be_created(summary_.path)) {
        set_state(KeywordHarvestState::idle);
        env_.messages.show_message(file_failure_message(summary_.path), info_title(), MessageIcon::warning,
                                   MessageButtons::ok);
        return;
    }
    summary_.file_created = true;

    const MarketRules& market = env_.rules ? *env_.rules : built_in_market_rules();
    const ResultLayout list_markers = list_layout(market.search);
    const ResultLayout grid_markers = grid_layout(market.search);
    const auto is_check = [&](std::string_view page) {
        return is_search_check(page, list_markers, grid_markers, market.verification);
    };
    const std::string sort_key = keyword_sort_key(inputs.sort_position, market.search);
    RegexObject& regex = id_regex_;
    const int pages = std::min(inputs.page_count, kMaxKeywordPages);
    int& count = summary_.ids_written;
    std::string id_text;
    // Room for an ID line (about 14 bytes) for every entry a page usually
    // has, so the file's text is not copied over as it grows.
    id_text.reserve(static_cast<size_t>(std::max(pages, 0)) *
                    static_cast<size_t>(std::clamp(market.search.page_step, 0, 100)) * 16);
    const auto stop_pressed = [this] { return state_ == KeywordHarvestState::stopping; };

    // The page on its way. With no pause between pages the next one is asked
    // for as soon as this one is in, so it travels while this one is read; a
    // stop that comes during the reading drops it.
    PendingFetch fetch;
    std::string address;  // of the page on its way
    // The next request's address is made ahead, with the last request's word,
    // while a page is on its way: between a page's arrival and the next
    // request only a changed word costs making it.
    struct {
        int page = 0;  // whose address is made; 0: none
        std::string word, address;
    } ahead;
    const auto request = [&](int page) {
        ++summary_.pages_requested;
        // The word is read afresh for every page, the sort key and the count once.
        std::string word = keyword_now();
        if (ahead.page != page || ahead.word != word)
            ahead.address = keyword_search_address(word, sort_key, page, market.search);
        address = std::move(ahead.address);
        ahead.page = 0;
        ahead.word = std::move(word);
        return env_.web.start_fetch(address);
    };
    const auto prepare = [&](int page) {
        if (page > pages || ahead.page == page) return;
        ahead.address = keyword_search_address(ahead.word, sort_key, page, market.search);
        ahead.page = page;
    };
    // While the user passes a check the button says so; a press of it is the
    // stop press, and the harvest goes on from the refused page otherwise.
    const GuardedFetch guarded{
        .web = env_.web,
        .prompt = env_.verification,
        .request_interval_ms = env_.request_interval_ms,
        .stopped = stop_pressed,
        .waiting =
            [&](std::string_view caption) {
                if (!caption.empty() && state_ == KeywordHarvestState::running)
                    set_state(KeywordHarvestState::waiting_for_check);
                else if (caption.empty() && state_ == KeywordHarvestState::waiting_for_check)
                    set_state(KeywordHarvestState::running);
            },
        .is_check = is_check,
        .rules = &market.verification,
    };
    for (int page = 1; page <= pages; ++page) {
        if (!fetch.active()) {
            env_.pause(env_.request_interval_ms);
            if (!still_running()) break;
            fetch = request(page);
        }
        // A stop gives up a page still on its way within half a second.
        std::string failure;
        std::string text = env_.web.finish_fetch(fetch, nullptr, stop_pressed, &failure);
        // The next request writes its own address.
        const std::string page_address = std::move(address);
        if (text.empty()) {
            if (!still_running()) break;
            summary_.lost.push_back({page, failure.empty() ? std::string("?") : failure});
        }
        const ResultLayout* layout = nullptr;
        std::string_view block = result_block(text, list_markers, grid_markers, layout);
        // Results will not come back once the marketplace wants a check:
        // asking further only deepens its suspicion. (A page with a block of
        // results is no check; for one without, the block is already known.)
        if (block.empty() && !text.empty() && is_verification_page(text, market.verification)) {
            if (fetch.active()) fetch = PendingFetch();
            bool refused = false;
            text = past_verification(guarded, page_address, std::move(text), refused);
            if (refused) {
                summary_.verification_page = page;
                break;
            }
            block = result_block(text, list_markers, grid_markers, layout);
        }
        if (page < pages && env_.request_interval_ms <= 0) {
            env_.pause(env_.request_interval_ms);
            if (still_running()) fetch = request(page + 1);
        }

        window.set_text(keyword_controls::window(),
                        "正在采第 "_gbk + std::to_string(page) + " 页  已采总数 "_gbk + std::to_string(count));

        int position = 0;
        for (;;) {
            const int from = position;
            const std::string_view entry = text_between_lenient_view(block, layout->entry, position);
            // An empty left marker (a rules file's) finds the same entry again
            // and again: the page ends where the search stops moving.
            if (entry.empty() || position <= from) break;
            if (const std::optional<std::string_view> id = regex.first_match(entry, 1)) {
                id_text += *id;
                id_text += "\r\n";
                ++count;
            }
            run_pending_events();
            if (!still_running()) break;
        }
        if (!still_running()) break;
        prepare(fetch.active() ? page + 2 : page + 1);
    }
    fetch = PendingFetch();

    // Replaced whole, once: a harvest that read nothing (every page lost, a
    // stop or the check before the first ID) leaves the earlier file as it was.
    const bool read_all = summary_.complete() && still_running();
    if (count > 0 || read_all) {
        const WriteResult written = write_id_file(summary_.path, id_text);
        summary_.file_written = written.ok;
        if (!written.ok) summary_.file_error = written.reason.empty() ? std::string("?") : written.reason;
    }
    window.set_text(keyword_controls::window(), "采集完成！共 "_gbk + std::to_string(count) + " 个宝贝"_gbk);
    set_state(KeywordHarvestState::idle);
    const bool whole = summary_.complete() && summary_.file_written;
    env_.messages.show_message(closing_message(summary_), info_title(),
                               whole ? MessageIcon::information : MessageIcon::warning, MessageButtons::ok);
}

}  // namespace qm
