#pragma once
// The memory of a run by owner, printed with the run profile: what each owner's arrays hold at
// the end of the run (their capacities), the least they could hold (their sizes, without the
// copies of values held elsewhere that the run keeps for speed, nor arrays the run no longer
// reads), the part of the capacities beyond the arrays' sizes, and the peak resident memory of the
// process beside them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zan {

struct MemoryOwner {
    std::string name;
    std::int64_t held = 0;   // bytes
    std::int64_t least = 0;  // bytes
    std::int64_t spare = 0;  // bytes of capacity beyond the sizes of the arrays it holds
    bool counted = true;     // false: the owner's arrays are not reachable from the run driver
};

// The owners in the order of the report: grid and geometry, cell state, Jacobian, preconditioner
// copies, AMG hierarchy, wells, output buffers, case input (the case's per-cell arrays as read).
std::vector<MemoryOwner> memoryOwnerTable();

// Peak resident memory of this process in bytes (VmHWM of /proc/self/status); none where the
// system does not give it.
std::optional<std::int64_t> peakResidentBytes();

// What the process holds beside the owners' arrays when it is asked (the end of a run): its
// resident memory, the resident pages of the program and its libraries (file-backed), and the
// allocator's free blocks (freed arrays kept for later allocations; resident only where they were
// written and not handed back since). Each is none where the system does not give it.
struct ProcessMemory {
    std::optional<std::int64_t> residentBytes;
    std::optional<std::int64_t> programBytes;
    std::optional<std::int64_t> allocatorFreeBytes;
    // The resident part of those free blocks, measured by handing them back (set only when asked).
    std::optional<std::int64_t> allocatorFreeResidentBytes;
};
// With `handBackFreeBlocks`, the allocator then returns its free memory to the system and the drop
// of the resident memory gives the free blocks' resident part (only at the end of a run: the next
// allocations would take those pages again).
ProcessMemory processMemory(bool handBackFreeBlocks = false);

// The report: heading "---- memory by owner ----", one line per owner with its held and least
// megabytes and bytes per cell and its spare capacity per cell, the counted sum, the peak resident memory and
// what the owners do not account for, then the parts of the process's memory that `process` gives.
std::string formatMemoryReport(const std::vector<MemoryOwner>& owners, std::int64_t cells,
                               std::optional<std::int64_t> peakBytes, const ProcessMemory& process = {});

}  // namespace zan
