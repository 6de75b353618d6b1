#pragma once

// Lets the C library's allocator back the heap with transparent huge pages.
//
// Where the kernel gives huge pages only to memory that asks for them ("madvise", the usual
// setting), every 4 KiB of a fresh heap costs a page fault; loading a large library and working
// out its indexes allocates a few hundred megabytes, and the faults were a third of that
// work. glibc asks for huge pages when its tunable glibc.malloc.hugetlb is 1 (and gets them
// for thread arenas when they grow in large steps, glibc.malloc.top_pad), but reads its
// tunables only as a process starts: so the process runs itself once more with them set,
// before anything else happens. A tunable the user set keeps the user's value. The programs it
// starts later get the environment the user gave it.
namespace HugePageHeap {

// Call first thing in main(). Returns when nothing is to be done (another C library, the
// kernel gives huge pages always or never, the user set the tunable, already restarted, started
// by the dynamic loader rather than as the program itself) or the restart failed; otherwise the
// process image is replaced and this does not return.
void restartWithHugePages(char* argv[]);

// Whether this process's allocator was started with huge pages asked for (by
// restartWithHugePages or by the user's own environment).
bool active();

} // namespace HugePageHeap
