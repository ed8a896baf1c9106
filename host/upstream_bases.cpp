// The bases of the source rows, as the settings hold them.
#include <stdexcept>
#include <string>
#include <utility>

#include "settings.hpp"
#include "source_table.hpp"

namespace vt {
namespace {

// The place of a key's row, which is the place of its base.
std::size_t row_index(std::string_view key) {
    const SourceRow* row = source_row(key);
    if (!row) throw std::out_of_range("no source " + std::string(key));
    return static_cast<std::size_t>(row - source_rows().data());
}

}  // namespace

UpstreamBases::UpstreamBases() {
    for (const SourceRow& row : source_rows()) bases_.emplace_back(row.base);
}

UpstreamBases UpstreamBases::all(const std::string& base) {
    UpstreamBases b;
    for (std::string& each : b.bases_) each = base;
    return b;
}

const std::string& UpstreamBases::of(std::string_view key) const { return bases_[row_index(key)]; }

void UpstreamBases::set(std::string_view key, std::string base) { bases_[row_index(key)] = std::move(base); }

}  // namespace vt
