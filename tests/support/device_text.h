// Recorded device calls as short readable lines ("RenderState SrcBlend One",
// "Draw TriangleStrip 2 x32 boxFaces+1"), so tests can compare the calls of a
// frame with an expected list written as a table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/recording_device.h"

struct DeviceText {
    // Names for vertex and texture pointers. A pointer inside a named block
    // of `size` bytes and `stride` bytes per element prints as name+index.
    struct Block {
        std::string name;
        size_t size;
        size_t stride;
    };
    std::map<const void*, Block> blocks;

    void name(const void* p, std::string name, size_t size = 1, size_t stride = 1)
    {
        blocks[p] = {std::move(name), size, stride};
    }

    std::string pointer(const void* p) const;
    std::string line(const RecordedCall& call) const;
    std::vector<std::string> lines(const std::vector<RecordedCall>& calls) const;
};
