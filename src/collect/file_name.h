#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The title made usable as a file name: bytes that begin no GBK character go
// (so no path separator can hide behind them as a trail byte), \ / : * ? | < >
// become their full-width forms, double quotes and line breaks go. The
// argument is replaced by the result.
std::string clean_file_name(std::string& title);

// The longest prefix of `name`, cut at a character boundary, with which
// name + suffix still fits the file system's limit on one name, counted in
// what the file system gets (the converted name).
std::string fit_file_name(std::string_view name, std::string_view suffix);

// The name of an item's file before `suffix`: the cleaned title, fitted with
// the suffix; when that leaves nothing or dots only (a hidden or no file),
// the cleaned item ID instead.
std::string item_file_name(std::string_view title, std::string_view item_id, std::string_view suffix);

}  // namespace qm
