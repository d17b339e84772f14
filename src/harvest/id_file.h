#pragma once

#include <string>
#include <string_view>

#include "files/replace_file.h"

namespace qm {

// Whether a file can be written at that path (GBK) without creating or
// changing anything: an existing file that opens for writing, or a new name
// in a folder that can be written. Asked before a harvest starts, so the user
// learns of a bad path before any page is read.
bool file_can_be_created(std::string_view path);

// Replaces the item-ID file of a harvest (path in GBK) whole with `ids`, at
// the end of the harvest: a failed write leaves the earlier file as it was.
WriteResult write_id_file(std::string_view path, std::string_view ids);

}  // namespace qm
