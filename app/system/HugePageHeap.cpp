#include "HugePageHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Set for the restarted process only; holds the user's own value of GLIBC_TUNABLES, with a
// leading "=" when there was one ("" when it was unset), so that it can be put back.
const char* const kRestartedMarker = "TUCKERY_HEAP_RESTARTED";
const char* const kTunables = "GLIBC_TUNABLES";
const char* const kHugePages = "glibc.malloc.hugetlb";
// Huge pages asked for, and each arena grown 32 MiB at a time: grown a page or two at a time,
// the part of a thread's arena that is ready for use is rarely a whole aligned 2 MiB, and the
// kernel then falls back to small pages.
const char* const kAsked = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432";

bool g_active = false;

// Whether the kernel gives transparent huge pages only to memory that asks for them.
bool kernelWantsAsking()
{
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!file)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read && std::strstr(line, "[madvise]") != nullptr;
}

} // namespace

namespace HugePageHeap {

void restartWithHugePages(char* argv[])
{
#if defined(__GLIBC__) && defined(__linux__)
    if (const char* original = std::getenv(kRestartedMarker)) {
        // The restarted process: give the user's environment back to what it starts.
        g_active = true;
        if (original[0] == '=')
            ::setenv(kTunables, original + 1, 1);
        else
            ::unsetenv(kTunables);
        ::unsetenv(kRestartedMarker);
        return;
    }
    const char* tunables = std::getenv(kTunables);
    if (tunables && std::strstr(tunables, kHugePages)) {
        // The user chose for this process.
        g_active = std::strstr(tunables, "glibc.malloc.hugetlb=0") == nullptr;
        return;
    }
    if (!argv || !argv[0] || !kernelWantsAsking())
        return;
    // Under Valgrind the allocator is Valgrind's, and a restart would leave its watch.
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload"))
        return;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || length >= ssize_t(sizeof self - 1))
        return;
    self[length] = '\0';
    const std::string marker = tunables ? std::string("=") + tunables : std::string();
    std::string asked = tunables && *tunables ? std::string(tunables) + ":" : std::string();
    asked += kAsked;
    if (::setenv(kRestartedMarker, marker.c_str(), 1) != 0)
        return;
    if (::setenv(kTunables, asked.c_str(), 1) == 0)
        ::execv(self, argv);
    // Still here: the restart failed; go on as started.
    if (tunables)
        ::setenv(kTunables, marker.c_str() + 1, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kRestartedMarker);
#else
    (void)argv;
#endif
}

bool active()
{
    return g_active;
}

} // namespace HugePageHeap
