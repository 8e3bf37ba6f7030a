/*
 * Turns an ErrorSite into the error that is thrown, using the site's value as an index into
 * raise_sites.
 */
#include "numbers/run_time_error.h"

#include <cstddef>

namespace numbers {

namespace {

constexpr bool sites_in_order() {
    for (std::size_t i = 0; i < raise_sites.size(); ++i) {
        if (raise_sites[i].site != static_cast<ErrorSite>(i)) {
            return false;
        }
    }
    // The loop alone would pass with rows missing at the end; naming the last site catches that.
    return raise_sites.back().site == ErrorSite::long_type_mark;
}

static_assert(sites_in_order(), "one row per site, in order");

}  // namespace

RunTimeError site_error(ErrorSite site) {
    const RaiseSite& row = raise_sites[static_cast<std::size_t>(site)];
    return RunTimeError{row.number, row.location};
}

void raise_error(ErrorSite site) { throw site_error(site); }

}  // namespace numbers
