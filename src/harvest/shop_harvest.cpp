#include "harvest/shop_harvest.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/path_text.h"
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

// The item-ID file of one harvest, written page by page.
class OutputFile {
public:
    explicit OutputFile(std::string_view path) : file_(std::fopen(to_fs_path(path).c_str(), "wb")) {}
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool is_open() const { return file_ != nullptr; }
    void write(std::string_view bytes) {
        if (file_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            failed_ = true;
        // Each page reaches the disk at once, so a harvest cut short keeps what it read.
        if (file_ && std::fflush(file_) != 0) failed_ = true;
    }
    // False when any write failed.
    bool close() {
        if (file_ && std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
        return !failed_;
    }

private:
    std::FILE* file_;
    bool failed_ = false;
};

std::string unusable_file_text(std::string_view path) {
    return "无法创建保存文件："_gbk + std::string(path) + "\r\n" +
           "请检查文件夹是否存在、是否可写，或用【..】选择其他保存文件。"_gbk;
}

}  // namespace

ShopHarvest::ShopHarvest(ShopHarvestEnvironment env) : env_(env) {}

void ShopHarvest::set_title(std::string_view title) { env_.window.set_text(shop_controls::window(), title); }

void ShopHarvest::show(std::string_view text) {
    env_.messages.show_message(text, "信息："_gbk, MessageIcon::information, MessageButtons::ok);
}

bool ShopHarvest::prepare_shop_address() {
    std::string& address = env_.capture.current_address;
    address = env_.window.text(shop_controls::shop_address());
    // The host is read after any scheme, so "https://" and capitals there do no harm.
    std::string_view rest = address;
    if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    const std::string host = WebAccess::host_of_url(rest);
    if (!under_domain(host, kTmallDomain) && !under_domain(host, kTaobaoDomain)) {
        show("输入店铺地址错误！您的店铺地址要么挂名在"_gbk + std::string(kTmallDomain) + "下要么就是"_gbk +
             std::string(kTaobaoDomain));
        return false;
    }
    address = "http://" + host + "/search.htm?pageNum=*";
    return true;
}

void ShopHarvest::click_address_help() {
    show("店铺首页地址，类似 "_gbk + std::string(kTmallShopExample) + "  或  "_gbk + std::string(kTaobaoShopExample));
}

void ShopHarvest::click_count() {
    // A second capture would take over the page the first one waits for.
    if (work_ != Work::idle) return;
    work_ = Work::counting;
    set_title("正在查询.."_gbk);
    if (prepare_shop_address()) {
        PageCapture& capture = env_.capture;
        capture.current_address = replace_text(capture.current_address, "*", "1");
        const PageElement element = capture.load_and_find("div", "search-result");
        if (!capture.cancelled()) {
            const std::string n = text_between(element.property("innerText"), "共搜索到 "_gbk, " 个符合条件的商品"_gbk);
            show("该店有 "_gbk + n + " 个宝贝！"_gbk);
        }
    }
    set_title("查询完成！"_gbk);
    work_ = Work::idle;
}

void ShopHarvest::click_start() {
    WindowAccess& window = env_.window;
    if (window.text(shop_controls::start_button()) != idle_caption()) {
        window.set_text(shop_controls::start_button(), stopping_caption());
        return;
    }
    switch (work_) {
    case Work::idle:
        harvest();
        return;
    case Work::page_count:
        // The caption still reads as idle, but this press stops the harvest that is reading the page count.
        window.set_text(shop_controls::start_button(), stopping_caption());
        env_.capture.cancel();
        return;
    case Work::counting:
    case Work::harvesting:
        return;
    }
}

void ShopHarvest::stop() {
    switch (work_) {
    case Work::idle:
        return;
    case Work::counting:
        env_.capture.cancel();
        return;
    case Work::page_count:
        click_start();
        return;
    case Work::harvesting:
        if (env_.window.text(shop_controls::start_button()) == running_caption())
            env_.window.set_text(shop_controls::start_button(), stopping_caption());
        return;
    }
}

void ShopHarvest::harvest() {
    WindowAccess& window = env_.window;
    PageCapture& capture = env_.capture;
    if (!prepare_shop_address()) {
        end_ = HarvestEnd::bad_address;
        return;
    }
    // Checked before any page is loaded: the user learns of a bad path at once.
    std::string path = window.text(shop_controls::output_path());
    if (!file_can_be_created(path)) {
        show(unusable_file_text(path));
        end_ = HarvestEnd::file_unusable;
        return;
    }

    // The template goes out with its "*": the shop shows its first page for it.
    work_ = Work::page_count;
    const PageElement indicator = capture.load_and_find("span", "page-info");
    work_ = Work::idle;
    if (capture.cancelled()) {
        window.set_text(shop_controls::start_button(), idle_caption());
        end_ = HarvestEnd::cancelled;
        return;
    }
    const int pages = text_to_int(replace_text(indicator.property("innerText"), "1/", ""));
    if (pages <= 0) {
        show("查询超时：页数为 0 ！"_gbk);
        end_ = HarvestEnd::no_pages;
        return;
    }

    path = window.text(shop_controls::output_path());
    OutputFile file(path);
    if (!file.is_open()) {
        show(unusable_file_text(path));
        end_ = HarvestEnd::file_unusable;
        return;
    }
    window.set_text(shop_controls::start_button(), running_caption());
    work_ = Work::harvesting;
    count_ = 0;
    for (int page = 1; page <= pages; ++page) {
        const std::string list_template = capture.current_address;
        capture.current_address = replace_text(list_template, "*", std::to_string(page));
        const PageElement list = capture.load_and_find("ul", "shop-list");
        const std::string markup = list.property("outerHTML");
        capture.current_address = list_template;
        file.write(extract_shop_item_ids(markup, count_));
        set_title("已采集 "_gbk + std::to_string(count_));
        run_pending_events();
        if (window.text(shop_controls::start_button()) != running_caption()) break;
    }
    set_title("按店铺采集宝贝"_gbk);
    const bool written = file.close();
    window.set_text(shop_controls::start_button(), idle_caption());
    work_ = Work::idle;
    end_ = HarvestEnd::harvested;

    std::string text = "OK！总采集了 "_gbk + std::to_string(count_) + " 条宝贝！"_gbk + "\r\n\r\n" +
                       "您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！"_gbk;
    if (!written) text += "\r\n\r\n"_gbk + "写入保存文件时出错，文件可能不完整："_gbk + path;
    show(text);
}

std::string extract_shop_item_ids(std::string_view markup, int& count) {
    std::string result;
    int position = 0;
    for (;;) {
        const std::string entry = text_between(markup, "<li>", "</li>", 0, 0, &position);
        std::string id;
        if (!entry.empty()) {
            // The quote closing the link is put back, so an ID standing last in it ends there.
            const std::string link = text_between(entry, "href=\"", "\"") + "\"";
            id = text_between(link, "id=", "&");
            if (id.empty()) id = text_between(link, "id=", "\"");
        }
        if (id.empty()) break;
        result += id;
        result += "\r\n";
        ++count;
    }
    return result;
}

bool file_can_be_created(std::string_view path) {
    namespace fs = std::filesystem;
    if (path.empty()) return false;
    std::error_code error;
    const fs::path file = to_fs_path(path);
    if (fs::exists(file, error)) {
        if (fs::is_directory(file, error)) return false;
        // Appending changes nothing until something is written.
        std::FILE* f = std::fopen(file.c_str(), "ab");
        if (!f) return false;
        std::fclose(f);
        return true;
    }
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    return !file.filename().empty() && fs::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace qm
