#include "HugePageHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#if defined(__GLIBC__) && defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#endif

namespace {

// Set for the restarted process only: the process id, which exec keeps (so that no marker left
// in the environment by anything else passes for this process's own), then the user's own value
// of GLIBC_TUNABLES after a "=" when there was one, so that it can be put back.
const char* const kRestartedMarker = "TUCKERY_HEAP_RESTARTED";
const char* const kTunables = "GLIBC_TUNABLES";
const char* const kHugePages = "glibc.malloc.hugetlb";

// A tunable the restart sets, and the older environment variable glibc also takes it from.
struct Tunable {
    const char* name;
    const char* value;
    const char* variable; // nullptr when there is none
};
// Huge pages asked for, and each arena grown 32 MiB at a time: grown a page or two at a time,
// the part of a thread's arena that is ready for use is rarely a whole aligned 2 MiB, and the
// kernel then falls back to small pages.
const Tunable kAsked[] = {
    {"glibc.malloc.hugetlb", "1", nullptr},
    {"glibc.malloc.top_pad", "33554432", "MALLOC_TOP_PAD_"},
};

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

#if defined(__GLIBC__) && defined(__linux__)

// Whether `tunables`, as GLIBC_TUNABLES holds them (name=value, separated by ':'), set `name`.
bool setsTunable(const char* tunables, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* item = tunables;; ++item) {
        if (std::strncmp(item, name, length) == 0 && item[length] == '=')
            return true;
        item = std::strchr(item, ':');
        if (!item)
            return false;
    }
}

// The user's GLIBC_TUNABLES as kept in the marker ("" when unset, "=value" otherwise) when the
// marker is this process's own; nullptr when something else left it.
const char* ownMarker(const char* marker)
{
    if (marker[0] < '0' || marker[0] > '9')
        return nullptr;
    char* end = nullptr;
    const long long id = std::strtoll(marker, &end, 10);
    if (id != ::getpid() || (*end != '\0' && *end != '='))
        return nullptr;
    return end;
}

// The program this process runs, as loaded: dl_iterate_phdr names the main program first.
struct LoadedProgram {
    ElfW(Addr) base = 0;
    const ElfW(Phdr)* headers = nullptr;
    ElfW(Half) count = 0;
};

int takeFirst(dl_phdr_info* info, std::size_t, void* data)
{
    auto* program = static_cast<LoadedProgram*>(data);
    program->base = info->dlpi_addr;
    program->headers = info->dlpi_phdr;
    program->count = info->dlpi_phnum;
    return 1;
}

// Whether the file at `path` is the program this process runs: its ELF header and program
// headers are the ones loaded. Started by the dynamic loader ("ld-linux-x86-64.so.2 tuckery …",
// as launchers of relocatable bundles do), /proc/self/exe is the loader, which run again with
// the program's arguments would not start the program.
bool isThisProgram(const char* path)
{
    LoadedProgram program;
    ::dl_iterate_phdr(takeFirst, &program);
    if (!program.headers || program.count == 0)
        return false;
    // The ELF header is loaded with the segment that starts the file.
    const ElfW(Ehdr)* loaded = nullptr;
    for (ElfW(Half) i = 0; i < program.count && !loaded; ++i) {
        if (program.headers[i].p_type == PT_LOAD && program.headers[i].p_offset == 0)
            loaded = reinterpret_cast<const ElfW(Ehdr)*>(program.base + program.headers[i].p_vaddr);
    }
    if (!loaded)
        return false;
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    ElfW(Ehdr) header;
    bool same = ::pread(file, &header, sizeof header, 0) == ssize_t(sizeof header)
                && std::memcmp(&header, loaded, sizeof header) == 0 && header.e_phnum == program.count
                && header.e_phentsize == sizeof(ElfW(Phdr));
    if (same) {
        std::string headers(std::size_t(program.count) * sizeof(ElfW(Phdr)), '\0');
        same = ::pread(file, headers.data(), headers.size(), off_t(header.e_phoff)) == ssize_t(headers.size())
               && std::memcmp(headers.data(), program.headers, headers.size()) == 0;
    }
    ::close(file);
    return same;
}

#endif

} // namespace

namespace HugePageHeap {

void restartWithHugePages(char* argv[])
{
#if defined(__GLIBC__) && defined(__linux__)
    if (const char* marker = std::getenv(kRestartedMarker)) {
        if (const char* original = ownMarker(marker)) {
            // The restarted process: give the user's environment back to what it starts.
            g_active = true;
            if (original[0] == '=')
                ::setenv(kTunables, original + 1, 1);
            else
                ::unsetenv(kTunables);
            ::unsetenv(kRestartedMarker);
            return;
        }
        // Not this process's restart: not passed on either.
        ::unsetenv(kRestartedMarker);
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
    if (!isThisProgram(self))
        return;
    const bool userSet = tunables != nullptr;
    const std::string original = userSet ? std::string(tunables) : std::string();
    // The user's tunables and then the restart's, less any the user set (in GLIBC_TUNABLES or by
    // the older variable): what the user set wins. Huge pages are always among them, the user
    // having left them alone.
    std::string asked = original;
    for (const Tunable& tunable : kAsked) {
        if (setsTunable(original.c_str(), tunable.name) || (tunable.variable && std::getenv(tunable.variable)))
            continue;
        if (!asked.empty())
            asked += ':';
        asked += std::string(tunable.name) + "=" + tunable.value;
    }
    const std::string marker = std::to_string(::getpid()) + (userSet ? "=" + original : std::string());
    if (::setenv(kRestartedMarker, marker.c_str(), 1) != 0)
        return;
    if (::setenv(kTunables, asked.c_str(), 1) == 0)
        ::execv(self, argv);
    // Still here: the restart failed; go on as started.
    if (userSet)
        ::setenv(kTunables, original.c_str(), 1);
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
