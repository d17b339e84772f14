#include "harvest/shop_harvest.h"

#include <algorithm>
#include <utility>

#include "collect/verification.h"
#include "harvest/harvest_report.h"
#include "harvest/id_file.h"
#include "harvest/page_capture.h"
#include "settings/shop_window_settings.h"
#include "text/gbk.h"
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

const std::string& idle_caption() { return "开始采集"_gbk; }
const std::string& running_caption() { return "停止"_gbk; }
const std::string& stopping_caption() { return "正在停止.."_gbk; }

// The examples of the address help: a Tmall shop and a Taobao shop.
constexpr std::string_view kTmallShopExample = "http://huayang.tmall.com/";
constexpr std::string_view kTaobaoShopExample = "http://shop71000123.taobao.com/";

bool under_domain(std::string_view host, std::string_view domain) {
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

std::string unusable_file_text(std::string_view path) {
    return "无法创建保存文件："_gbk + std::string(path) + "\r\n" +
           "请检查文件夹是否存在、是否可写，或用【..】选择其他保存文件。"_gbk;
}

// How many lost pages the closing message names one by one.

// A stop gives up a page still awaited after this long.
constexpr int kStopGraceMs = 500;

std::string check_text(int page) {
    std::string text = page > 0 ? "淘宝在第 "_gbk + std::to_string(page) + " 页要求安全验证，采集在这一页结束。"_gbk
                                : "淘宝在读取页数时要求安全验证，采集没有开始。"_gbk;
    return text + "请先在主界面点“登录淘宝”登录（并通过验证），再重新采集。"_gbk;
}

}  // namespace

ShopInputs shop_inputs_from(const FormValues& values) {
    return {
        .shop_address = values.text(shop_controls::shop_address()),
        .output_path = values.text(shop_controls::output_path()),
    };
}

ShopHarvest::ShopHarvest(ShopHarvestEnvironment env) : env_(std::move(env)) {
    if (!env_.pause) env_.pause = pause_with_events;
    if (!env_.settings) env_.settings = window_form_source(shop_window_form(), env_.window);
    env_.capture.is_check = is_shop_check;
    // A page's dialog, answered by the pane, is noted where the progress shows.
    env_.capture.on_notice = [this](std::string_view notice) { set_title(notice); };
}

ShopHarvest::~ShopHarvest() {
    env_.capture.is_check = nullptr;
    env_.capture.on_notice = nullptr;
}

void ShopHarvest::set_title(std::string_view title) { env_.window.set_text(shop_controls::window(), title); }

void ShopHarvest::show(std::string_view text, bool warning) {
    env_.messages.show_message(text, "信息："_gbk, warning ? MessageIcon::warning : MessageIcon::information,
                               MessageButtons::ok);
}

bool ShopHarvest::prepare_shop_address() {
    return prepare_shop_address(shop_inputs_from(env_.settings()).shop_address);
}

bool ShopHarvest::prepare_shop_address(std::string_view shop_address) {
    std::string& address = list_template_;
    address = shop_address;
    // The host is read after any scheme, so "https://" and capitals there do no harm.
    std::string_view rest = address;
    if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    const std::string host = WebAccess::host_of_url(rest);
    if (!under_domain(host, kTmallDomain) && !under_domain(host, kTaobaoDomain)) {
        show("输入店铺地址错误！您的店铺地址要么挂名在"_gbk + std::string(kTmallDomain) + "下要么就是"_gbk +
             std::string(kTaobaoDomain));
        return false;
    }
    // The page number stands as "*" until a page is loaded.
    address = fill_address(rules().shop.list_address, {{placeholder_shop(), host}, {placeholder_page(), "*"}});
    return true;
}

void ShopHarvest::click_address_help() {
    show("店铺首页地址，类似 "_gbk + std::string(kTmallShopExample) + "  或  "_gbk + std::string(kTaobaoShopExample));
}

void ShopHarvest::click_count() {
    // A second capture would take over the page the first one waits for.
    if (state_ != ShopHarvestState::idle) return;
    state_ = ShopHarvestState::counting;
    set_title("正在查询.."_gbk);
    if (prepare_shop_address()) {
        PageCapture& capture = env_.capture;
        const ShopRules& shop = rules().shop;
        const PageElement element = capture.load_and_find(replace_text(list_template_, "*", "1"), shop.result_count.tag,
                                                          shop.result_count.class_text);
        if (capture.last_end() == CaptureEnd::check) {
            show(check_text(0), true);
        } else if (!capture.cancelled()) {
            const std::string n = text_between(element.property("innerText"), shop.count_left, shop.count_right);
            show("该店有 "_gbk + n + " 个宝贝！"_gbk);
        }
    }
    set_title("查询完成！"_gbk);
    state_ = ShopHarvestState::idle;
}

void ShopHarvest::click_start() {
    switch (state_) {
    case ShopHarvestState::idle:
        harvest();
        return;
    case ShopHarvestState::counting:
        return;
    case ShopHarvestState::reading_page_count:
    case ShopHarvestState::harvesting:
    case ShopHarvestState::stopping:
        request_stop();
        return;
    }
}

void ShopHarvest::request_stop() {
    switch (state_) {
    case ShopHarvestState::idle:
    case ShopHarvestState::counting:
        return;
    case ShopHarvestState::reading_page_count:
        // The caption still reads as idle, but the harvest reading the page count ends.
        env_.capture.cancel();
        break;
    case ShopHarvestState::harvesting:
    case ShopHarvestState::stopping:
        // A page still awaited is given up soon.
        env_.capture.cancel_within(kStopGraceMs);
        break;
    }
    state_ = ShopHarvestState::stopping;
    env_.window.set_text(shop_controls::start_button(), stopping_caption());
}

void ShopHarvest::stop() {
    switch (state_) {
    case ShopHarvestState::idle:
        return;
    case ShopHarvestState::counting:
        env_.capture.cancel();
        return;
    case ShopHarvestState::stopping:
        env_.capture.cancel_within(kStopGraceMs);
        return;
    case ShopHarvestState::reading_page_count:
    case ShopHarvestState::harvesting:
        request_stop();
        return;
    }
}

void ShopHarvest::harvest() {
    WindowAccess& window = env_.window;
    PageCapture& capture = env_.capture;
    const ShopInputs inputs = shop_inputs_from(env_.settings());
    if (!prepare_shop_address(inputs.shop_address)) {
        end_ = HarvestEnd::bad_address;
        return;
    }
    // Checked before any page is loaded: the user learns of a bad path at once.
    const std::string& path = inputs.output_path;
    if (!file_can_be_created(path)) {
        show(unusable_file_text(path));
        end_ = HarvestEnd::file_unusable;
        return;
    }

    // The template goes out with its "*": the shop shows its first page for it.
    state_ = ShopHarvestState::reading_page_count;
    const ShopRules& shop = rules().shop;
    const PageElement indicator = capture.load_and_find(list_template_, shop.page_count.tag, shop.page_count.class_text);
    // A stop that came as the page was found is not lost either.
    const bool stopped = state_ == ShopHarvestState::stopping;
    state_ = ShopHarvestState::idle;
    if (capture.cancelled() || stopped) {
        window.set_text(shop_controls::start_button(), idle_caption());
        end_ = HarvestEnd::cancelled;
        return;
    }
    if (capture.last_end() == CaptureEnd::check) {
        show(check_text(0), true);
        end_ = HarvestEnd::check;
        return;
    }
    const int claimed = text_to_int(replace_text(indicator.property("innerText"), shop.page_count_strip, ""));
    if (claimed <= 0) {
        show("查询超时：页数为 0 ！"_gbk);
        end_ = HarvestEnd::no_pages;
        return;
    }

    report_ = ShopHarvestReport();
    report_.pages_claimed = claimed;
    // A listing that claims more pages than the marketplace serves would
    // otherwise be read for ever.
    const int pages = std::min(claimed, kMaxShopPages);
    report_.pages = pages;
    state_ = ShopHarvestState::harvesting;
    window.set_text(shop_controls::start_button(), running_caption());
    count_ = 0;
    std::string ids;
    // Lost pages are named together at the end, not one box each on the way.
    capture.report_failures = false;
    for (int page = 1; page <= pages; ++page) {
        // The pace is the user's: the waits themselves go on as soon as a page is ready.
        env_.pause(env_.request_interval_ms);
        if (state_ != ShopHarvestState::harvesting) break;
        const PageElement list = capture.load_and_find(replace_text(list_template_, "*", std::to_string(page)),
                                                       shop.item_list.tag, shop.item_list.class_text);
        const CaptureEnd got = capture.last_end();
        if (got == CaptureEnd::check) {
            report_.check_page = page;
            break;
        }
        if (got == CaptureEnd::found) {
            bool cut = false;
            const std::string markup = list.markup(kMaxListEntries, cut);
            if (cut) report_.cut_pages.push_back(page);
            ids += extract_shop_item_ids(markup, count_, &report_.skipped_links, shop);
        } else if (got != CaptureEnd::cancelled) {
            report_.lost.push_back({page, capture.failure()});
            set_title("第 "_gbk + std::to_string(page) + " 页未能读取："_gbk + capture.failure());
        }
        set_title("已采集 "_gbk + std::to_string(count_));
        run_pending_events();
        if (state_ != ShopHarvestState::harvesting) break;
    }
    capture.report_failures = true;
    set_title("按店铺采集宝贝"_gbk);
    finish(path, ids);
    state_ = ShopHarvestState::idle;
    window.set_text(shop_controls::start_button(), idle_caption());
    end_ = HarvestEnd::harvested;
}

void ShopHarvest::finish(std::string_view path, const std::string& ids) {
    // The file is replaced whole, once: a harvest that read nothing (every
    // page lost, a stop or the check before the first list) leaves the
    // earlier file as it was.
    const bool read_all = report_.lost.empty() && report_.check_page == 0 && state_ == ShopHarvestState::harvesting;
    if (count_ > 0 || read_all) {
        const WriteResult written = write_id_file(path, ids);
        report_.file_written = written.ok;
        if (!written.ok) report_.file_error = written.reason.empty() ? std::string("?") : written.reason;
    }

    std::string text = harvest_headline(count_, report_.complete() && report_.file_written);
    const auto line = [&text](const std::string& more) {
        text += "\r\n";
        text += more;
    };
    if (report_.check_page > 0) line(check_text(report_.check_page));
    if (!report_.lost.empty()) line(lost_pages_line(report_.lost));
    if (!report_.cut_pages.empty()) {
        std::string list = "第 "_gbk;
        for (size_t i = 0; i < report_.cut_pages.size() && i < kListedPages; ++i) {
            if (i > 0) list += "、"_gbk;
            list += std::to_string(report_.cut_pages[i]);
        }
        line(list + " 页的宝贝列表超过 "_gbk + std::to_string(kMaxListEntries) + " 个，只读取了前 "_gbk +
             std::to_string(kMaxListEntries) + " 个。"_gbk);
    }
    if (report_.pages_claimed > report_.pages)
        line("店铺的页码显示有 "_gbk + std::to_string(report_.pages_claimed) + " 页，但淘宝的店铺列表最多只有 "_gbk +
             std::to_string(kMaxShopPages) + " 页，只采集了前 "_gbk + std::to_string(kMaxShopPages) + " 页。"_gbk);
    if (report_.skipped_links > 0)
        line("有 "_gbk + std::to_string(report_.skipped_links) + " 个链接里的 id 不是宝贝ID，已跳过。"_gbk);
    append_id_file_lines(text, path, report_.file_error, report_.file_written);
    show(text, !(report_.complete() && report_.file_written));
}

bool is_item_id(std::string_view text) {
    return text.size() >= 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_shop_check(std::string_view summary) { return is_verification_page(summary); }

std::string extract_shop_item_ids(std::string_view markup, int& count, int* skipped, const ShopRules& rules) {
    std::string result;
    int position = 0;
    for (;;) {
        const std::string entry = text_between(markup, rules.entry_left, rules.entry_right, 0, 0, &position);
        std::string id;
        if (!entry.empty()) {
            // The mark closing the link is put back, so an ID standing last in it ends there.
            const std::string link = text_between(entry, rules.link_left, rules.link_right) + rules.link_right;
            id = text_between(link, rules.id_left, rules.id_right);
            if (id.empty()) id = text_between(link, rules.id_left, rules.link_right);
        }
        if (id.empty()) break;
        // A line that is no item ID would be an item that can never be read.
        if (!is_item_id(id)) {
            if (skipped) ++*skipped;
            continue;
        }
        result += id;
        result += "\r\n";
        ++count;
    }
    return result;
}

}  // namespace qm
