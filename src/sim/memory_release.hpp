#pragma once
// Handing memory back to the system between the phases of a large run: the pages of a block whose
// contents are no longer needed, and the free memory the allocator keeps after a phase's arrays
// are freed. Neither changes a value the program reads afterwards.
#include <cstddef>

namespace zan {

struct GridSpec;

// Runs of at least this many cells hand memory back between their phases; for smaller ones the
// memory is too little to matter and taking it again would cost more than it saves.
inline constexpr std::size_t kReleaseMemoryMinCells = 50000;

// Drops the whole pages inside [data, data + bytes) from the resident memory; they read as zeros and
// take memory again when next written. The block's other bytes (its partial first and last page)
// keep their contents.
void releasePages(void* data, std::size_t bytes) noexcept;

// Makes every thread allocate from the one shared arena of the allocator. Called before the worker
// threads first allocate: each such thread would otherwise take an arena of its own, whose freed
// blocks stay resident beside the shared arena's and whose top is trimmed and faulted in again as the
// thread's temporaries come and go.
void shareOneAllocatorArena() noexcept;

// Makes the allocator serve large blocks from its heap instead of mapping each one afresh, and keep
// freed heap memory for the next allocations until returnFreedMemory. A large run frees and takes
// again arrays of hundreds of megabytes at every linear set-up; fresh mappings would be faulted in
// and cleared page by page on the thread that first writes them, each time.
void keepFreedBlocksInHeap() noexcept;

// Frees the case's per-cell input that only the set-up of a run reads (the grid, the cell records,
// the equilibration, the results file's static arrays and the restart digest): block sizes and
// corner-point input, porosity, transmissibility and volume modifiers, activity and region numbers.
// The permeabilities stay for the wells built at later schedule entries, and so does a net-to-gross
// array unless it holds only ones (an empty array reads as one there).
void releaseSetUpGridArrays(GridSpec& grid);

// Returns the allocator's free memory (freed arrays kept for later allocations) to the system.
void returnFreedMemory() noexcept;

}  // namespace zan
