/*
 * Keeps the one I/O buffer and the four map pointers as globals: SetUpIOBuffer allocates the
 * buffer zero-filled, wires it, then lays the pointers over it, and the map routines read the
 * image through them. If wiring fails, myIOBuffer stays allocated and the pointers are never laid.
 */
#include "partition/MapBuffer.h"

#include "platform/MemoryManager.h"

Ptr myIOBuffer = nullptr;
Block0* gBlock0Ptr = nullptr;
Ptr gFullPartMapPtr = nullptr;
Partition* gFirstPartPtr = nullptr;

IOBufferSetUp SetUpIOBuffer() {
    myIOBuffer = NewPtrClear(kIOBufferSize);
    if (myIOBuffer == nullptr) {
        return IOBufferSetUp::notAllocated;
    }
    if (HoldMemory(myIOBuffer, kIOBufferSize) != noErr) {
        return IOBufferSetUp::notWired;
    }
    LayMapPointersOver(myIOBuffer);
    return IOBufferSetUp::ready;
}

void LayMapPointersOver(Ptr buffer) {
    gBlock0Ptr = reinterpret_cast<Block0*>(buffer);
    gFullPartMapPtr = buffer;
    // Slot 1 starts one block in, right after the driver descriptor in block 0.
    gFirstPartPtr = buffer != nullptr ? reinterpret_cast<Partition*>(buffer + kBlockSize) : nullptr;
}
