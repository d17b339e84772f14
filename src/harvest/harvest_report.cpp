/*
 * Builds the GBK text shared by both harvests' closing messages: a headline, a line naming unread
 * pages, and lines on what became of the ID file, joined with "\r\n".
 */
#include "harvest/harvest_report.h"

#include "text/gbk.h"

namespace qm {

std::string harvest_headline(int ids, bool whole) {
    const std::string count = std::to_string(ids);
    return whole ? "OK！总采集了 "_gbk + count + " 条宝贝！"_gbk
                 : "采集没有全部完成：总共读到 "_gbk + count + " 条宝贝。"_gbk;
}

std::string lost_pages_line(const std::vector<LostPage>& lost) {
    std::string list = "有 "_gbk + std::to_string(lost.size()) + " 页未能读取："_gbk;
    // Names at most kListedPages pages. With 12 lost pages, the count says 12, pages one to ten
    // are named, and "等" follows.
    for (size_t i = 0; i < lost.size() && i < kListedPages; ++i) {
        if (i > 0) list += "；"_gbk;
        list += "第 "_gbk + std::to_string(lost[i].page) + " 页（"_gbk + lost[i].reason + "）"_gbk;
    }
    if (lost.size() > kListedPages) list += "等"_gbk;
    return list + "。"_gbk;
}

void append_id_file_lines(std::string& text, std::string_view path, const std::string& file_error,
                          bool file_written) {
    // A write error takes precedence over the nothing-read note. The hint to pick the file is
    // added only after a successful write.
    if (!file_error.empty()) {
        text += "\r\n"_gbk + "商品ID文件未能写入："_gbk + std::string(path) + "（"_gbk + file_error +
                "），原来的文件保持不变。"_gbk;
    } else if (!file_written) {
        text += "\r\n"_gbk + "没有读到宝贝ID，原来的商品ID文件保持不变："_gbk + std::string(path);
    }
    if (file_written) text += "\r\n\r\n"_gbk + "您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！"_gbk;
}

}  // namespace qm
