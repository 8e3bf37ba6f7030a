/*
 * Pins down the run-time errors as a user sees them: the message for a number, the exact bytes of
 * a report, and the number and address that belong to each place an error is raised from. Sites
 * come from two enumerations, one of the console and one of the numbers, and both end in the same
 * RunTimeError. A table pairs the sites with their expected values, and the test that walks it
 * also checks that no address is shared and that the table is complete.
 */
#include "console/run_time_errors.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

using console::ErrorSite;
using console::RunTimeError;

// A number without a message of its own, such as 0, 1 or 255, gets "Unprintable error" instead of
// failing.
TEST(ErrorMessages, KnownNumbersAndUnprintable) {
    const std::pair<int, std::string_view> cases[] = {
        {5, "Illegal function call"},  {6, "Overflow"},
        {7, "Out of memory"},          {11, "Division by zero"},
        {13, "Type mismatch"},         {14, "Out of string space"},
        {16, "String formula too complex"},
        {62, "Input past end of file"},
        {console::out_of_stack_space, "Out of stack space"},
        {console::string_space_corrupt, "String space corrupt"},
        {1, "Unprintable error"},      {0, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const auto& [number, message] : cases) {
        EXPECT_EQ(console::error_message(number), message) << number;
    }
}

TEST(ErrorReport, ExactBytes) {
    // The offset 0x00C0 shows that both halves of the address are padded to four upper-case
    // hexadecimal digits: it prints as 00C0, not C0.
    const RunTimeError error{6, {0x1A2B, 0x00C0}};
    EXPECT_EQ(std::string(console::report_text(error).view()),
              "\r\nOverflow in module VELMORAX at address 1A2B:00C0\r\n");
}

// Two overloads, chosen by the type of the site, let the one template below serve both
// enumerations.
void raise_site(console::ErrorSite site) { console::raise_error(site); }
void raise_site(numbers::ErrorSite site) { numbers::raise_error(site); }

// A site of the console or of the numbers, raised.
template <auto site>
void raise_at() {
    raise_site(site);
}

// The site is baked into the function as a template argument, so sites of different types fit one
// plain pointer type in the table.
struct SiteCase {
    void (*raise)();
    int number;
    std::string_view address;
};

using NumberSite = numbers::ErrorSite;

// Every site, with its number and address exactly. The first three are those
// the batch transcripts hold.
constexpr SiteCase site_cases[] = {
    {raise_at<ErrorSite::input_past_end>, 62, "FEC9:1EE0"},
    {raise_at<NumberSite::single_out_of_range>, 6, "E505:0774"},
    {raise_at<NumberSite::decimal_type_mark>, 13, "E6C1:0DA4"},
    {raise_at<ErrorSite::colour_out_of_range>, 5, "1829:0262"},
    {raise_at<ErrorSite::locate_out_of_range>, 5, "1829:02B4"},
    {raise_at<NumberSite::extended_out_of_range>, 6, "E505:0190"},
    {raise_at<NumberSite::power_out_of_range>, 6, "E505:0284"},
    {raise_at<NumberSite::zero_divided_by_zero>, 6, "E505:04F6"},
    {raise_at<NumberSite::divided_by_zero>, 11, "E505:0508"},
    {raise_at<NumberSite::unordered_comparison>, 6, "E505:05EA"},
    {raise_at<NumberSite::zero_to_negative_power>, 5, "E505:0846"},
    {raise_at<NumberSite::negative_to_fractional_power>, 5, "E505:0898"},
    {raise_at<NumberSite::integer_out_of_range>, 6, "E505:09D2"},
    {raise_at<NumberSite::number_beyond_double>, 6, "E6C1:0A86"},
    {raise_at<NumberSite::integer_type_mark>, 13, "E6C1:1142"},
    {raise_at<NumberSite::long_type_mark>, 13, "E6C1:11C0"},
    {raise_at<ErrorSite::negative_count>, 5, "E6C1:1236"},
    {raise_at<ErrorSite::input_unreadable>, 57, "FEC9:1F3A"},
    {raise_at<ErrorSite::storage_exhausted>, 7, "CFB6:0120"},
};

// Takes the nine characters after the marker, four digits, a colon and four digits, which drops
// the closing line break: "... at address E505:0774\r\n" gives "E505:0774".
std::string address_text(const RunTimeError& error) {
    const std::string report = std::string(console::report_text(error).view());
    const std::string_view marker = " at address ";
    return report.substr(report.find(marker) + marker.size(), 9);
}

TEST(RaiseSites, EachSiteRaisesItsNumberAtItsOwnAddress) {
    std::set<std::string> addresses;
    for (const SiteCase& c : site_cases) {
        // Works because c is a reference into the array; a copy would have no place in it.
        const auto index = &c - site_cases;
        try {
            c.raise();
            // Reached when a site fails to throw; the loop still goes on to the other sites.
            ADD_FAILURE() << "site " << index << " returned";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.number, c.number) << "site " << index;
            EXPECT_EQ(address_text(error), c.address) << "site " << index;
            addresses.insert(address_text(error));
        }
    }
    // A set keeps equal addresses once, so two sites sharing an address would make it smaller than
    // the table.
    EXPECT_EQ(addresses.size(), std::size(site_cases));
    // The last value plus one is the count of an enumeration that runs from 0: 6 console sites and
    // 13 of the numbers make the 19 rows. The two enumerators named here must stay the last of
    // their kind, or a site added after them goes uncounted.
    EXPECT_EQ(static_cast<std::size_t>(ErrorSite::storage_exhausted) + 1 +
                  static_cast<std::size_t>(NumberSite::long_type_mark) + 1,
              std::size(site_cases))
        << "a site without a case here";
}

TEST(RaiseSites, SiteErrorIsWhatRaiseErrorThrows) {
    // site_error hands the error back without throwing it, so the two can be compared field by
    // field.
    const RunTimeError expected = numbers::site_error(NumberSite::divided_by_zero);
    try {
        numbers::raise_error(NumberSite::divided_by_zero);
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number, expected.number);
        EXPECT_EQ(error.location.segment, expected.location.segment);
        EXPECT_EQ(error.location.offset, expected.location.offset);
    }
}

}  // namespace
