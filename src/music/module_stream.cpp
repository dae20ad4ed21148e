/*
 * Serves the module loader's reads from bytes in memory. The memory callbacks all share one global
 * modulePosition over sourceData and sourceSize, which start as the embedded module and are
 * switched by setMemorySource. The stream functions only forward to whatever StreamCallbacks
 * holds, passing the handle that open returned. The memory callbacks ignore that handle, so every
 * open stream shares the one position.
 */
#include "music/module_stream.h"

#include <cstdlib>
#include <cstring>

#include "data/module_data.h"

namespace {

const uint8_t* embeddedData()
{
    return moduleData;
}
int32_t embeddedSize()
{
    return moduleSize;
}

// These start as the embedded module; setMemorySource replaces both together.
const uint8_t* sourceData = embeddedData();
int32_t sourceSize = embeddedSize();

} // namespace

int32_t modulePosition = 0;

StreamCallbackTable StreamCallbacks = {memoryOpen, memoryRead, memorySeek, memoryTell};

int32_t memoryOpen(int32_t)
{
    return 1;
}

uint32_t memoryRead(void* destination, uint32_t count, int32_t)
{
    // Compared in 64 bits so that a huge count cannot wrap past the end.
    int64_t available = int64_t{sourceSize} - modulePosition;
    // A position already beyond the size, such as one written to modulePosition from outside,
    // copies nothing and stays put.
    if (available < 0)
        available = 0;
    // With size 100 and position 90, a count of 20 becomes 10, and the position ends at 100.
    if (int64_t{count} >= available)
        count = static_cast<uint32_t>(available);
    if (count > 0)
        std::memcpy(destination, sourceData + modulePosition, count);
    modulePosition += static_cast<int32_t>(count);
    return count;
}

int32_t memorySeek(int32_t, int32_t offset, uint8_t mode)
{
    // 64-bit arithmetic: a 32-bit sum could overflow; anything below 0 or past the end lands at the end,
    // as an unsigned 32-bit comparison against the size would put it.
    int64_t position = modulePosition;
    if (mode == SeekStart)
        position = offset;
    else if (mode == SeekCurrent)
        position = position + offset;
    else if (mode == SeekEnd)
        position = int64_t{sourceSize} + offset;
    // With size 100 and position 40, SeekCurrent with -50 gives -10, which lands at 100, not at 0.
    // A mode outside the three leaves the position as it was.
    if (position < 0 || position > sourceSize)
        position = sourceSize;
    modulePosition = static_cast<int32_t>(position);
    return 1;
}

int32_t memoryTell(int32_t)
{
    return modulePosition;
}

void installModuleCallbacks()
{
    StreamCallbacks = {memoryOpen, memoryRead, memorySeek, memoryTell};
}

void setMemorySource(const uint8_t* data, int32_t size)
{
    // A negative size falls back to the embedded module, just as null data does.
    if (data == nullptr || size < 0) {
        sourceData = embeddedData();
        sourceSize = embeddedSize();
    } else {
        sourceData = data;
        sourceSize = size;
    }
    modulePosition = 0;
}

ModuleStream* openModuleStream(int32_t argument)
{
    // calloc zero-fills the record, so handle is 0 until open's result is stored.
    auto* stream = static_cast<ModuleStream*>(std::calloc(1, sizeof(ModuleStream)));
    if (stream != nullptr)
        stream->handle = StreamCallbacks.open(argument);
    return stream;
}

// Only the record is freed; the shared read position stays where it is.
void closeModuleStream(ModuleStream* stream)
{
    std::free(stream);
}

uint32_t streamRead(void* destination, uint32_t count, ModuleStream* stream)
{
    return StreamCallbacks.read(destination, count, stream->handle);
}

int32_t streamSeek(ModuleStream* stream, int32_t offset, uint8_t mode)
{
    return StreamCallbacks.seek(stream->handle, offset, mode);
}

int32_t streamTell(ModuleStream* stream)
{
    return StreamCallbacks.tell(stream->handle);
}
