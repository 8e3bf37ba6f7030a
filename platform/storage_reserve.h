#pragma once
// Room for the exception that reports storage running out. libstdc++ sets
// aside an emergency pool for exceptions when it starts; under an address
// space limit just above what the dynamic loader needs, that pool cannot be
// had, and throwing std::bad_alloc itself would need the storage that ran
// out (std::terminate). A block held from the start, given up just before
// the throw, makes the room.

namespace platform {

// Holds the block, if it is not held, and has operator new give it up on
// failure. False when it cannot be had: storage has run out, and nothing
// may be thrown.
bool hold_storage_reserve();

}  // namespace platform
