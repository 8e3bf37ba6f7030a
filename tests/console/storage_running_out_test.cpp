// Storage refused by operator new: the reserve that makes room for the
// std::bad_alloc given up at the refusal and held again once a field read
// has answered with "Out of string space", so that a later refusal still
// finds room for its exception where libstdc++ has no emergency pool.
// operator new is replaced here, in a test program of its own, so that a
// test can refuse requests from a size on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

#include "console/line_input.h"
#include "platform/storage_reserve.h"
#include "support/fake_devices.h"

namespace {

// Requests of at least this many bytes are refused while refusals are left.
std::size_t refused_from = 0;
int refusals_left = 0;

bool refuses(std::size_t size) {
    if (refusals_left > 0 && size >= refused_from) {
        --refusals_left;
        return true;
    }
    return false;
}

}  // namespace

// As the library's own: a refused request calls the new handler until there
// is none, then throws.
void* operator new(std::size_t size) {
    for (;;) {
        if (!refuses(size)) {
            if (void* block = std::malloc(size == 0 ? 1 : size)) {
                return block;
            }
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// The replacement pairs malloc with free by design; GCC sees only the names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using testing_support::ConsoleFakes;

constexpr std::size_t large = 1000;

struct Refusal {
    std::size_t from;
    int count;
};

void refuse(Refusal refusal) {
    refused_from = refusal.from;
    refusals_left = refusal.count;
}

TEST(StorageReserve, GivenUpAtTheFirstRefusalAndHeldAgainOnRequest) {
    ASSERT_TRUE(platform::hold_storage_reserve());
    EXPECT_NE(std::get_new_handler(), nullptr);
    refuse({large, 1});
    EXPECT_THROW((void)std::string(large, 'x'), std::bad_alloc);
    EXPECT_EQ(refusals_left, 0);
    // Given up: a second refusal throws as the library does by itself.
    EXPECT_EQ(std::get_new_handler(), nullptr);
    ASSERT_TRUE(platform::hold_storage_reserve());
    EXPECT_NE(std::get_new_handler(), nullptr);
    EXPECT_EQ(std::string(large, 'x').size(), large);
}

struct FieldRow {
    const char* name;
    Refusal refusal;
    int redo_rows;  // "Out of string space" rows before the field comes
};

void PrintTo(const FieldRow& row, std::ostream* out) { *out << row.name; }

class FieldStorageRefused : public ::testing::TestWithParam<FieldRow> {};

// Each refused field is answered and typed again, and the reserve is held
// again after each: none is left without room for the next exception.
TEST_P(FieldStorageRefused, AnsweredWithOutOfStringSpaceAndTheReserveHeldAgain) {
    const FieldRow& row = GetParam();
    ASSERT_TRUE(platform::hold_storage_reserve());
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(1, 1);
    const std::string typed(60, 'v');
    for (int i = 0; i <= row.redo_rows; ++i) {
        fakes.keyboard.type(typed + "\r");
    }
    refuse(row.refusal);
    EXPECT_EQ(console::read_field(fakes.console, "? "), typed);
    EXPECT_EQ(refusals_left, 0);
    EXPECT_NE(std::get_new_handler(), nullptr) << "the reserve was not held again";
    for (int i = 0; i < row.redo_rows; ++i) {
        EXPECT_EQ(fakes.row_text_trimmed(1 + 4 * i), "? " + typed);
        EXPECT_EQ(fakes.row_text_trimmed(2 + 4 * i), "");
        EXPECT_EQ(fakes.row_text_trimmed(3 + 4 * i), "Out of string space");
        EXPECT_EQ(fakes.row_text_trimmed(4 + 4 * i), "Redo from start");
    }
    EXPECT_EQ(fakes.row_text_trimmed(1 + 4 * row.redo_rows), "? " + typed);
}

INSTANTIATE_TEST_SUITE_P(Rows, FieldStorageRefused,
                         ::testing::Values(FieldRow{"NoneRefused", {large, 0}, 0},
                                           FieldRow{"OneRefused", {50, 1}, 1},
                                           FieldRow{"TwoRefused", {50, 2}, 2}),
                         [](const ::testing::TestParamInfo<FieldRow>& info) { return std::string(info.param.name); });

}  // namespace
