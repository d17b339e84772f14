#include "harvest/keyword_harvest.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "files/path_text.h"
#include "collect/verification.h"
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
const std::string& info_title() { return "信息："_gbk; }

// Where a result page keeps its entries, in one of its two layouts.
struct ResultLayout {
    std::string block_left, block_right, entry_left, entry_right;
};

// The markers are kept as written in the page templates they were taken
// from, with '' for each double quote.
std::string with_quotes(std::string_view stored) { return replace_text(stored, "''", "\""); }

ResultLayout make_layout(std::string_view block_left, std::string_view block_right, std::string_view entry_left,
                         std::string_view entry_right) {
    return {with_quotes(block_left), with_quotes(block_right), with_quotes(entry_left), with_quotes(entry_right)};
}

const ResultLayout& list_layout() {
    static const ResultLayout layout = make_layout("<ul class=''list-view-enlarge-4pic", "<!-- end list view -->",
                                                   "<li class=''list-item", "</li>");
    return layout;
}

const ResultLayout& grid_layout() {
    static const ResultLayout layout = make_layout("<div class=''row grid-view''", "<!--结果内容区-->"_gbk,
                                                   "<div class=''col item icon-datalink''", "</div>");
    return layout;
}

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string closing_message(const HarvestSummary& summary) {
    const std::string count = std::to_string(summary.ids_written);
    std::string text = "OK！总采集了 "_gbk + count +
                       " 条宝贝！\r\n\r\n您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！"_gbk;
    if (summary.verification_page > 1) {
        text += "\r\n";
        text += "淘宝在第 "_gbk + std::to_string(summary.verification_page - 1) +
                " 页之后要求安全验证，采集已提前结束。请加大请求间隔、更换代理或登录后再试。"_gbk;
    } else if (summary.verification_page == 1) {
        text += "\r\n";
        text += "淘宝在第 1 页就要求安全验证，采集已提前结束。请加大请求间隔、更换代理或登录后再试。"_gbk;
    }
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
bool is_search_check(std::string_view page) {
    return !page.empty() && is_verification_page(page) &&
           text_between_lenient(page, list_layout().block_left, list_layout().block_right).empty() &&
           text_between_lenient(page, grid_layout().block_left, grid_layout().block_right).empty();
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

const std::string& keyword_sort_key(int position) {
    static const std::string keys[] = {"renqi-desc", "sale-desc", "credit-desc"};
    return position >= 0 && position < 3 ? keys[position] : keys[0];
}

std::string keyword_search_address(std::string_view keyword, std::string_view sort_key, int page) {
    std::string address = "http://";
    address += kTaobaoSearchHost;
    address += "/search?&style=grid&q=";
    address += url_encode(keyword);
    address += "&sort=";
    address += sort_key;
    address += "&bcoffset=1&newpre=null&s=";
    address += std::to_string((static_cast<long long>(page) - 1) * 40);
    return address;
}

KeywordHarvest::KeywordHarvest(HarvestEnvironment env) : env_(std::move(env)) {
    if (!env_.pause) env_.pause = pause_with_events;
}

void KeywordHarvest::click_harvest() {
    WindowAccess& window = env_.window;
    if (window.text(keyword_controls::harvest_button()) != idle_caption()) {
        window.set_text(keyword_controls::harvest_button(), stopping_caption());
        return;
    }
    run();
}

bool KeywordHarvest::still_running() {
    return env_.window.text(keyword_controls::harvest_button()) == running_caption();
}

void KeywordHarvest::run() {
    WindowAccess& window = env_.window;
    summary_ = HarvestSummary();
    window.set_text(keyword_controls::harvest_button(), running_caption());

    // A harvest that could write nothing is not started: no page is asked for.
    summary_.path = window.text(keyword_controls::output_path());
    std::ofstream out;
    if (!summary_.path.empty()) out.open(to_fs_path(summary_.path), std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        window.set_text(keyword_controls::harvest_button(), idle_caption());
        env_.messages.show_message(file_failure_message(summary_.path), info_title(), MessageIcon::warning,
                                   MessageButtons::ok);
        return;
    }
    summary_.file_created = true;
    running_ = true;

    const std::string sort_key = keyword_sort_key(window.selected_index(keyword_controls::sort_order()));
    RegexObject regex;
    regex.set_pattern("id=(\\d+)");
    const int pages = std::min(text_to_int(window.text(keyword_controls::page_count())), kMaxKeywordPages);
    int& count = summary_.ids_written;

    // The page on its way. With no pause between pages the next one is asked
    // for as soon as this one is in, so it travels while this one is read; a
    // stop that comes during the reading drops it.
    PendingFetch fetch;
    std::string address;  // of the page on its way
    const auto request = [&](int page) {
        ++summary_.pages_requested;
        // The word is read afresh for every page, the sort key and the count once.
        address = keyword_search_address(window.text(keyword_controls::keyword()), sort_key, page);
        return env_.web.start_fetch(address);
    };
    // While the user passes a check the button says so; a press of it is the
    // stop press, and the harvest goes on from the refused page otherwise.
    const GuardedFetch guarded{
        .web = env_.web,
        .prompt = env_.verification,
        .request_interval_ms = env_.request_interval_ms,
        .stopped = [&] { return window.text(keyword_controls::harvest_button()) == stopping_caption(); },
        .waiting =
            [&](std::string_view caption) {
                const std::string now = window.text(keyword_controls::harvest_button());
                if (!caption.empty() && now == running_caption())
                    window.set_text(keyword_controls::harvest_button(), caption);
                else if (caption.empty() && now == "等待验证.."_gbk)
                    window.set_text(keyword_controls::harvest_button(), running_caption());
            },
        .is_check = is_search_check,
    };
    for (int page = 1; page <= pages; ++page) {
        if (!fetch.active()) {
            env_.pause(env_.request_interval_ms);
            if (!still_running()) break;
            fetch = request(page);
        }
        std::string text = env_.web.finish_fetch(fetch);
        const std::string page_address = address;
        const ResultLayout* layout = &list_layout();
        std::string block = text_between_lenient(text, layout->block_left, layout->block_right);
        if (block.empty()) {
            layout = &grid_layout();
            block = text_between_lenient(text, layout->block_left, layout->block_right);
        }
        // Results will not come back once the marketplace wants a check:
        // asking further only deepens its suspicion.
        if (is_search_check(text)) {
            if (fetch.active()) fetch = PendingFetch();
            bool refused = false;
            text = past_verification(guarded, page_address, std::move(text), refused);
            if (refused) {
                summary_.verification_page = page;
                break;
            }
            layout = &list_layout();
            block = text_between_lenient(text, layout->block_left, layout->block_right);
            if (block.empty()) {
                layout = &grid_layout();
                block = text_between_lenient(text, layout->block_left, layout->block_right);
            }
        }
        if (page < pages && env_.request_interval_ms <= 0) {
            env_.pause(env_.request_interval_ms);
            if (still_running()) fetch = request(page + 1);
        }

        window.set_text(keyword_controls::window(),
                        "正在采第 "_gbk + std::to_string(page) + " 页  已采总数 "_gbk + std::to_string(count));

        // The block goes to the regex engine's form once, not once per entry.
        const RegexText block_text(block);
        size_t entry_at = 0;
        int position = 0;
        for (;;) {
            const std::string entry =
                text_between_lenient(block, layout->entry_left, layout->entry_right, 0, 0, &position);
            if (entry.empty()) break;
            // Any place of the entry's bytes in the block matches alike.
            entry_at = block.find(entry, entry_at);
            const int found = entry_at == std::string::npos
                                  ? regex.execute(entry)
                                  : regex.execute(block_text, entry_at, entry_at + entry.size());
            if (entry_at == std::string::npos) entry_at = 0;
            if (found > 0) {
                out << regex.match_text(1, 1) << "\r\n";
                ++count;
            }
            run_pending_events();
            if (!still_running()) break;
        }
        if (!still_running()) break;
    }
    fetch = PendingFetch();

    out.close();
    window.set_text(keyword_controls::window(), "采集完成！共 "_gbk + std::to_string(count) + " 个宝贝"_gbk);
    running_ = false;
    window.set_text(keyword_controls::harvest_button(), idle_caption());
    env_.messages.show_message(closing_message(summary_), info_title(), MessageIcon::information,
                               MessageButtons::ok);
}

}  // namespace qm
