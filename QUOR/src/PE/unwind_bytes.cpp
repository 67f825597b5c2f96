#include "PE/unwind_bytes.hpp"

#include <algorithm>
#include <iterator>
#include <set>

namespace QUOR::PE::detail {

const Reader& UnwindBytes::reader_for(const Section* section) {
  if (section == nullptr) return file_;
  auto it = windows_.find(section);
  if (it == windows_.end()) {
    // Sections may overlap: together the windows hold at most the file once.
    const uint64_t extent = raw_extent(*section);
    if (extent > loadable_) return file_;
    loadable_ -= extent;
    auto window = input_.read(section->pointerto_raw_data(), extent);
    std::optional<Reader> paged;
    if (window) paged = Reader::paged(input_, file_.size(), window->bytes());
    it = windows_.emplace(section, Loaded{std::move(window), paged}).first;
  }
  return it->second.paged ? *it->second.paged : file_;
}

UnwindBytes::Held UnwindBytes::section_holding(uint64_t offset) {
  if (!indexed_) index_pieces();
  auto after = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                [](uint64_t o, const Piece& p) { return o < p.start; });
  const uint64_t end = after == pieces_.end() ? UINT64_MAX : after->start;
  if (after == pieces_.begin()) return {nullptr, 0, end};
  return {std::prev(after)->section, std::prev(after)->start, end};
}

void UnwindBytes::index_pieces() {
  indexed_ = true;
  const auto& sections = binary_.section_entries();
  struct Edge {
    uint64_t at;
    bool starts;
    size_t index;
  };
  std::vector<Edge> edges;
  for (size_t i = 0; i < sections.size(); ++i) {
    const uint64_t extent = raw_extent(sections[i]);
    if (extent == 0) continue;
    const uint64_t start = sections[i].pointerto_raw_data();  // start + extent <= size
    edges.push_back({start, true, i});
    edges.push_back({start + extent, false, i});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
  std::set<size_t> covering;
  for (size_t e = 0; e < edges.size();) {
    const uint64_t at = edges[e].at;
    for (; e < edges.size() && edges[e].at == at; ++e) {
      if (edges[e].starts) {
        covering.insert(edges[e].index);
      } else {
        covering.erase(edges[e].index);
      }
    }
    const Section* first = covering.empty() ? nullptr : &sections[*covering.begin()];
    if (pieces_.empty() || pieces_.back().section != first) pieces_.push_back({at, first});
  }
}

}  // namespace QUOR::PE::detail
