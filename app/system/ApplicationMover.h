#pragma once

#include "BundleInfo.h"
#include "Launcher.h"
#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

class UserDefaults;

// Offers, at launch, to move the application bundle into the Applications folder when it runs
// from somewhere else; moves it, starts the moved copy and quits.
//
// The copy goes to a temporary name inside the Applications folder first and is renamed into
// place (swapped with an older copy atomically), so a failure never leaves a half-copied bundle
// under the real name, and only that temporary copy is ever removed on failure. The moved copy
// is started directly, with an argument list.
class ApplicationMover {
public:
    static constexpr const char* declinedKey = "declinedApplicationMove";

    // The Applications folders: this system's counterparts of the local, user and network
    // domains, each with symbolic links resolved; folders that do not exist are left out.
    struct Folders {
        QString local;   // where a move installs the copy
        QString user;
        QString network;
        // The standard folders: /opt for every user, ~/Applications for this user, no network one.
        static Folders standard();
        // The existing folders, in the order local, user, network, links resolved.
        QStringList applicationDirectories() const;
    };

    // The user's answer to the offer.
    struct Choice {
        bool move = false;
        bool dontAskAgain = false;
    };

    // How a copy is renamed into place: atomically swapping two paths, atomically without
    // replacing an existing one, or a plain rename.
    enum class RenameMode { exchange, noReplace, plain };
    // Answers 0 or the error number; EINVAL (or ENOSYS) when the file system cannot swap or
    // refuse to replace atomically.
    using Rename = std::function<int(const QString& from, const QString& to, RenameMode mode)>;

    // Everything the move touches; tests pass their own.
    struct Environment {
        BundleInfo bundle;
        UserDefaults* defaults = nullptr;
        Folders folders;
        Launcher* launcher = nullptr;
        std::function<Choice()> ask;                        // the offer's alert
        std::function<void(const QString& detail)> presentFailure; // the failure alert
        std::function<bool(const QString& path)> moveToTrash;
        std::function<void()> activate;
        std::function<void()> terminate;
        Rename rename; // none: the system's

        // The running copy, the standard folders, the alerts and the real trash.
        static Environment standard(UserDefaults* defaults);
    };

    static QString offerMessage();        // "Move Tuckery to Applications?"
    static QString offerInformativeText();
    static QString failureMessage();      // "Tuckery couldn’t be moved"
    static QString failureInformativeText(const QString& detail);
    static QString folderUnavailableMessage(); // "The Applications folder could not be found."

    // True when the moved copy has been started and this one is terminating (the caller must
    // not continue its launch); false in every other case.
    static bool offerMoveIfNeeded(const Environment& environment);

    static bool shouldOfferMove(const Environment& environment);
    // Installs the bundle into the local Applications folder; the installed location.
    static Result<QString> install(const QString& source, const Environment& environment);
    // Starts the installed copy's executable without waiting for it.
    static Status<ErrorMessage> relaunch(const QString& installed, const Environment& environment);
};
