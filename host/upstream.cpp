// Construction of the shared upstream state.
#include "upstream.hpp"

#include "platform/data_folder.hpp"

namespace vt {

Upstream::Upstream(const Settings& s) : Upstream(s, make_fetcher(s), Clocks{}) {}

Upstream::Upstream(const Settings& s, std::unique_ptr<Fetcher> f, Clocks c)
    : settings(s),
      fetcher(std::move(f)),
      clocks(std::move(c)),
      data_folder(vt::data_folder(s)),
      cache(static_cast<std::size_t>(s.cache_limit_bytes)),
      budgets(s.source_budgets, clocks.mono) {}

Upstream::~Upstream() { budgets.close(); }

}  // namespace vt
