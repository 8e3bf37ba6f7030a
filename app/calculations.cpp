// Finding a calculation by name, and showing a result by its rows.

#include "app/calculations.h"

#include <compare>

namespace app {

namespace {

// Scales a result by the first of its rows whose test passes, and looks a calculation up by either
// of its names. An unordered comparison passes neither limit test, so only an always row takes it.
bool test_holds(LimitTest test, numbers::Single value, numbers::Single limit) {
    const std::partial_ordering order = numbers::compare_singles(value, limit);
    switch (test) {
        case LimitTest::below:
            return order == std::partial_ordering::less;
        case LimitTest::at_most:
            return order == std::partial_ordering::less || order == std::partial_ordering::equivalent;
        case LimitTest::always:
            return true;
    }
    return true;
}

const ResultRow& first_row_that_holds(std::span<const ResultRow> rows, numbers::Single value) {
    for (const ResultRow& row : rows) {
        if (test_holds(row.test, value, row.limit)) {
            return row;
        }
    }
    // The rows must not be empty: back() needs an element, and the frequency calculations carry no
    // result rows.
    return rows.back();
}

}  // namespace

ShownResult shown_result(std::span<const ResultRow> rows, numbers::Single result) {
    const ResultRow& row = first_row_that_holds(rows, result);
    // A reactance of 999 fails the test below 999 and becomes 0.999 kilo-ohms.
    return {numbers::to_single(numbers::Double{result} * row.multiplier), row.unit};
}

const Calculation* find_calculation(std::string_view name) {
    for (const Calculation& calculation : calculations) {
        if (name == calculation.name || name == calculation.short_name) {
            return &calculation;
        }
    }
    return nullptr;
}

}  // namespace app
