#include "collect/table_export.h"

#include "collect/file_system.h"
#include "collect/item_info.h"
#include "collect/item_list.h"
#include "settings/main_window_settings.h"
#include "store/review_store.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "window/message_box.h"
#include "window/window_access.h"

namespace qm {

std::vector<std::string> item_ids_of_list(std::string_view item_list_path, RegexObject& regex_a, bool& opened) {
    std::vector<std::string> ids;
    ItemListReader list;
    opened = list.open(item_list_path);
    if (!opened) return ids;
    std::string line;
    bool too_long = false;
    while (list.next(line, too_long))
        if (!too_long && !line.empty()) ids.push_back(item_id_of_line(line, regex_a));
    return ids;
}

TableExport export_table(ReviewStore& store, std::string_view item_list_path, bool all, std::string_view file,
                         RegexObject& regex_a) {
    TableExport result;
    const std::optional<ExportFormat> format = export_format_of(file);
    if (!format) {
        result.error = "表格文件的扩展名应是 .csv 或 .jsonl："_gbk + std::string(file);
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
        ids = item_ids_of_list(item_list_path, regex_a, opened);
        if (!opened) {
            result.error = "请先选择保存商品ID或商品地址的文本文件！"_gbk;
            return result;
        }
    }
    const std::string bytes = export_reviews(store, ids, *format, &result.counts);
    if (!store.usable()) {
        result.error = store.take_notice();
        return result;
    }
    std::string error;
    create_parent_directories(file);
    if (!write_bytes(file, bytes, &error)) {
        result.error = "表格文件未能写入："_gbk + std::string(file) + (error.empty() ? "" : "（"_gbk + error + "）"_gbk);
        return result;
    }
    result.written = true;
    return result;
}

std::string export_message(const TableExport& result, std::string_view file) {
    if (!result.written) return result.error;
    return "已导出 "_gbk + std::to_string(result.counts.reviews) + " 条评论，"_gbk +
           std::to_string(result.counts.items) + " 个商品：\r\n"_gbk + std::string(file);
}

TableExport export_from_window(ReviewStore& store, WindowAccess& window, MessageBoxes& messages,
                               std::string_view file) {
    RegexObject regex;
    const TableExport result = export_table(store, window.text(controls::item_list_path()), false, file, regex);
    messages.show_message(export_message(result, file), "信息："_gbk,
                          result.written ? MessageIcon::information : MessageIcon::warning, MessageButtons::ok);
    return result;
}

}  // namespace qm
