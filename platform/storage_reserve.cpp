#include "platform/storage_reserve.h"

#include <cstdlib>
#include <new>

namespace platform {

namespace {

// Above the sizes that glibc keeps in its per-thread cache, which serves
// only requests of the freed size: a block given up there would not make
// room for an exception object. Room for a few in flight at once (an
// output failure while the report of storage running out is written).
constexpr std::size_t reserve_size = 4096;

void* reserve = nullptr;

// Throws rather than have operator new try again: what the request would
// take of the block is the room the exception needs.
[[noreturn]] void give_up_reserve() {
    std::free(reserve);
    reserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

bool hold_storage_reserve() {
    if (reserve == nullptr) {
        // Not operator new: its failure would call the handler below.
        reserve = std::malloc(reserve_size);
        if (reserve == nullptr) {
            return false;
        }
    }
    std::set_new_handler(give_up_reserve);
    return true;
}

}  // namespace platform
