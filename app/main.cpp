#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "system/HugePageHeap.h"

#include <QApplication>

#include <cstdio>

namespace {

// Whether a window system is there to open windows on.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    HugePageHeap::restartWithHugePages(argv);
    if (!hasDisplay()) {
        std::fputs("tuckery: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);

    ShellEnvironment environment = ShellEnvironment::standard();
    SingleInstance instance(environment.model.libraryPath);
    // A copy already running on this library comes forward instead.
    if (instance.handOver(0))
        return 0;
    environment.claimLibrary = [&instance] { return instance.claim(); };

    AppDelegate delegate(std::move(environment));
    // The end of the session, Ctrl+C in a terminal: quit as from the menu.
    TerminationSignals endRequests;
    QObject::connect(&endRequests, &TerminationSignals::requested, &delegate, &AppDelegate::terminate);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);
    switch (delegate.applicationDidFinishLaunching()) {
    case AppDelegate::LaunchOutcome::launched:
    case AppDelegate::LaunchOutcome::moved: // ends as soon as the event loop runs
        return application.exec();
    case AppDelegate::LaunchOutcome::libraryInUse:
        if (instance.handOver(5000))
            return 0;
        std::fputs("tuckery: another copy of Tuckery is using this library and does not answer.\n", stderr);
        return 1;
    }
    return 1;
}
