#pragma once

namespace pelmar {

// Fixes the C library's heap thresholds for the whole process, called first
// thing in `main` (the application's and the benchmarks' alike).
//
// glibc starts by giving every block over 128 KiB its own mapping and
// returns the free top of the heap to the system past 128 KiB; each time a
// large mapped block is freed it raises both thresholds to match. Until it
// has seen a large enough block, a chat's layout (a few megabytes of rows
// and facts, made and dropped on every rebuild) is mapped fresh, or trimmed
// away and faulted in again, each time: a fifth of a layout's time went to
// page faults, and how much depended on what the process had freed before.
// The thresholds are fixed where glibc's own adjustment tops out on 64-bit
// systems (32 MiB, and twice that for trimming), so a layout reuses its
// heap from the first rebuild on. Resident memory after start-up is the
// same as with the adjusting thresholds.
void settleHeap();

} // namespace pelmar
