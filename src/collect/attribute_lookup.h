#pragma once

#include <string>
#include <string_view>

namespace qm {

// The value of a variant attribute (颜色, 尺码, ...) in a review's attribute
// text; tries the name, then the name followed by 分类. Empty when absent.
std::string lookup_attribute(std::string_view source, std::string_view name);

// One review's attribute text, prepared once for the lookups of all its
// columns. Keeps a view of `source`, which must outlive it.
class AttributeSource {
public:
    explicit AttributeSource(std::string_view source);
    AttributeSource(const AttributeSource&) = delete;
    AttributeSource& operator=(const AttributeSource&) = delete;

    // As lookup_attribute(source, name).
    std::string lookup(std::string_view name) const;

private:
    std::string pair_value(std::string_view key) const;
    std::string object_value(std::string_view key) const;

    std::string_view source_;
    std::string replaced_;  // the source with "&nbsp" made ";", when it has any "&"
    std::string_view work_;
    bool has_objects_;  // whether the source holds an object's left marker at all
};

}  // namespace qm
