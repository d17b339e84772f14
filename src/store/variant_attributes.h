#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// The variant attributes (颜色分类, 尺码, ...) of a review as name and value
// pairs, in the order written, from the text the collection looks them up
// in: a Tmall SKU text ("颜色分类:黑色;尺码:XL" and a closing quote), a whole
// Taobao record (its "sku" field, pairs parted by "&nbsp"; none without
// one), or objects
// {"desc":"value","name":"attribute"}. Texts GBK; empty values are dropped.
std::vector<std::pair<std::string, std::string>> variant_attributes(std::string_view source);

}  // namespace qm
