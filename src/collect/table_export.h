#pragma once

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
std::vector<std::string> item_ids_of_list(std::string_view item_list_path, RegexObject& regex_a, bool& opened);

// Writes the stored reviews of the item list's items (every stored item
// with `all`) to `file` (GBK path), as CSV or JSON Lines by its ending.
TableExport export_table(ReviewStore& store, std::string_view item_list_path, bool all, std::string_view file,
                         RegexObject& regex_a);

// What the window and the headless program say about an export (GBK).
std::string export_message(const TableExport& result, std::string_view file);

// The main window's "导出表格": the stored reviews of the item list named in
// the window, to `file` (GBK), and a message box saying what was written.
TableExport export_from_window(ReviewStore& store, WindowAccess& window, MessageBoxes& messages,
                               std::string_view file);

}  // namespace qm
