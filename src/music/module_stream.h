#pragma once
// The byte stream the XM loader reads from: a table of four callbacks and a stream record over them.
//
// The callbacks installed by default (and by installModuleCallbacks) read an in-memory byte source with one
// shared read position, `modulePosition`; the source is the embedded module unless setMemorySource points
// it elsewhere (the xm tool and the fuzzer load other files that way). There is one position for the whole
// program: one stream at a time, used from one thread, no locking.
//
// Reads past the end deliver fewer bytes (none at the end) and leave the rest of the destination
// untouched. Seeks never fail: a target below 0 or beyond the end lands at the end.
#include <cstdint>

// Seek modes.
enum SeekMode : uint8_t {
    SeekStart = 0,   // position = offset
    SeekCurrent = 1, // position += offset
    SeekEnd = 2,     // position = size + offset
};

struct StreamCallbackTable {
    int32_t (*open)(int32_t argument);                                   // returns a handle
    uint32_t (*read)(void* destination, uint32_t count, int32_t handle); // returns bytes delivered
    int32_t (*seek)(int32_t handle, int32_t offset, uint8_t mode);       // returns 1
    int32_t (*tell)(int32_t handle);                                     // returns the position
};

// The installed callbacks; starts filled with the in-memory ones.
extern StreamCallbackTable StreamCallbacks;

// Read position into the in-memory source, in bytes.
extern int32_t modulePosition;

// The in-memory callbacks.
int32_t memoryOpen(int32_t argument);
uint32_t memoryRead(void* destination, uint32_t count, int32_t handle);
int32_t memorySeek(int32_t handle, int32_t offset, uint8_t mode);
int32_t memoryTell(int32_t handle);

// Fills StreamCallbacks with the in-memory callbacks again (the table starts with them).
void installModuleCallbacks();

// Points the in-memory callbacks at size bytes at data (not copied: the caller keeps them alive while they
// are read) and moves the position to 0. Null data selects the embedded module again.
void setMemorySource(const uint8_t* data, int32_t size);

// The stream record: holds the handle that `open` returned. Heap-allocated, zero-filled.
struct ModuleStream {
    int32_t handle;
};

// Opens a stream through StreamCallbacks.open(argument); null only if allocation fails. Release it with
// closeModuleStream (null is fine).
ModuleStream* openModuleStream(int32_t argument);
void closeModuleStream(ModuleStream* stream);
uint32_t streamRead(void* destination, uint32_t count, ModuleStream* stream);
int32_t streamSeek(ModuleStream* stream, int32_t offset, uint8_t mode);
int32_t streamTell(ModuleStream* stream);
