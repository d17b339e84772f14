/*
 * Exports stored reviews to a CSV or JSON Lines table and reports the outcome. export_table checks
 * the file ending, opens the store, and takes item IDs from the store or from an item list read by
 * item_ids_of_list. It has export_reviews build the bytes and writes them with replace_file. The
 * first step that fails fills TableExport.error and ends the export; export_from_window runs the
 * whole path and shows export_message's text.
 */
#include "collect/table_export.h"

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "collect/item_info.h"
#include "collect/item_list.h"
#include "settings/main_window_settings.h"
#include "store/review_store.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "window/message_box.h"
#include "window/window_access.h"

namespace qm {

std::vector<std::string> item_ids_of_list(const std::filesystem::path& item_list, RegexObject& regex_a, bool& opened) {
    std::vector<std::string> ids;
    ItemListReader list;
    opened = list.open(item_list);
    if (!opened) return ids;
    std::string line;
    bool too_long = false;
    while (list.next(line, too_long))
        if (!too_long && !line.empty()) ids.push_back(item_id_of_line(line, regex_a));
    return ids;
}

TableExport export_table(ReviewStore& store, const std::filesystem::path& item_list, bool all,
                         const std::filesystem::path& file, RegexObject& regex_a) {
    TableExport result;
    // The format is checked before the store is opened, so a wrong ending never touches the store.
    const std::optional<ExportFormat> format = export_format_of(file.native());
    if (!format) {
        result.error = "表格文件的扩展名应是 .csv 或 .jsonl："_gbk + path_display_text(file);
        return result;
    }
    if (!store.open()) {
        result.error = store.take_notice();
        return result;
    }
    std::vector<std::string> ids;
    if (all) {
        ids = store.item_ids();
    } else {
        bool opened = false;
        ids = item_ids_of_list(item_list, regex_a, opened);
        if (!opened) {
            result.error = "请先选择保存商品ID或商品地址的文本文件！"_gbk;
            return result;
        }
    }
    const std::string bytes = export_reviews(store, ids, *format, &result.counts);
    // export_reviews reports failure only through the store, so the store's usability is checked
    // after the bytes are built, and its notice becomes the error.
    if (!store.usable()) {
        result.error = store.take_notice();
        return result;
    }
    // The result is not checked here: a folder that could not be made surfaces as replace_file's
    // failure.
    create_parent_directories(file);
    const WriteResult written = replace_file(file, bytes);
    if (!written.ok) {
        // The system's reason is added in parentheses only when replace_file gave one.
        result.error = "表格文件未能写入："_gbk + path_display_text(file) +
                       (written.reason.empty() ? "" : "（"_gbk + written.reason + "）"_gbk);
        return result;
    }
    result.written = true;
    return result;
}

std::string export_message(const TableExport& result, const std::filesystem::path& file) {
    if (!result.written) return result.error;
    return "已导出 "_gbk + std::to_string(result.counts.reviews) + " 条评论，"_gbk +
           std::to_string(result.counts.items) + " 个商品：\r\n"_gbk + path_display_text(file);
}

TableExport export_from_window(ReviewStore& store, WindowAccess& window, MessageBoxes& messages,
                               const std::filesystem::path& file) {
    RegexObject regex;
    // This is always the list named in the window, never every stored item, and the RegexObject is
    // made for this call.
    const TableExport result = export_table(store, window.path(controls::item_list_path()), false, file, regex);
    messages.show_message(export_message(result, file), "信息："_gbk,
                          result.written ? MessageIcon::information : MessageIcon::warning, MessageButtons::ok);
    return result;
}

}  // namespace qm
