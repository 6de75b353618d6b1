// Saves a library of a few hundred links to the path given and is stopped by the system as it
// writes past the first 4 KiB of the save's temporary copy. With "kill" that ends the process,
// as a killed save ends; with "hold" the process stays inside the save, its copy locked, says
// "held" on its standard output and waits to be killed.

#include "library/LibraryFile.h"

#include <QList>
#include <QString>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void holdForever(int)
{
    constexpr char kHeld[] = "held\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, kHeld, sizeof kHeld - 1);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "kill") != 0 && std::strcmp(argv[2], "hold") != 0))
        return 2;
    QList<SavedLink> links;
    for (int i = 0; i < 300; ++i) {
        SavedLink link;
        link.id = QUuid::createUuid();
        link.url = QStringLiteral("https://stopped.example/page/%1").arg(i);
        link.title = QStringLiteral("A page of a save that never finishes, number %1").arg(i);
        link.collection = QStringLiteral("Inbox");
        link.createdAt = 800000000.0 + i;
        links.append(link);
    }
    Library library;
    library.setLinks(links);

    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (std::strcmp(argv[2], "hold") == 0) {
        struct sigaction action {};
        action.sa_handler = holdForever;
        ::sigaction(SIGXFSZ, &action, nullptr);
    }
    const rlimit fileSize{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    LibraryFile(QString::fromLocal8Bit(argv[1])).save(library);
    return 1; // the save was meant never to get through
}
