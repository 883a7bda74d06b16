// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the process's heap takes memory from the system.

#include <cstddef>

// Sets aside Bytes of address space at the end of the heap, asks the system to back it
// with large pages where it can, and keeps memory the program frees for its own later
// use. Listing and planning a hundred thousand entries touches tens of megabytes of
// fresh heap; in small pages each touch is a fault, which on a virtual machine costs as
// much as a rename. Nothing is touched here: the resident set grows only as the heap is
// used. For a short-lived program: freed memory goes back to the system only when the
// process ends.
void ReserveHeapInLargePages(std::size_t bytes);
