#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/review_export.h"

namespace qm {

class MessageBoxes;
class RegexObject;
class ReviewStore;
class WindowAccess;

struct TableExport {
    bool written = false;
    ExportCounts counts;
    // Why nothing was written (GBK): the store, the item list, the file's
    // ending or the write.
    std::string error;
};

// The item IDs of an item list's lines, in order (empty lines passed over);
// `opened` tells whether the list could be read.
std::vector<std::string> item_ids_of_list(const std::filesystem::path& item_list, RegexObject& regex_a, bool& opened);

// Writes the stored reviews of the item list's items (every stored item
// with `all`) to `file`, as CSV or JSON Lines by its ending.
TableExport export_table(ReviewStore& store, const std::filesystem::path& item_list, bool all,
                         const std::filesystem::path& file, RegexObject& regex_a);

// What the window and the headless program say about an export (GBK).
std::string export_message(const TableExport& result, const std::filesystem::path& file);

// The main window's "导出表格": the stored reviews of the item list named in
// the window, to `file`, and a message box saying what was written.
TableExport export_from_window(ReviewStore& store, WindowAccess& window, MessageBoxes& messages,
                               const std::filesystem::path& file);

}  // namespace qm
