#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What the application knows about its own installed copy: its bundle identifier, its
// information properties and where it lives.
//
// Here a bundle is a folder whose name ends in ".app" and that holds the executable and an
// "Info.json" object of information properties ("CFBundleIdentifier", "TuckeryUpdatesEnabled",
// …). A copy run from anywhere else (a build folder) has no identifier and no properties.
struct BundleInfo {
    // The identifier of the released application.
    static QString releaseBundleIdentifier();

    std::optional<QString> identifier;
    QVariantMap infoProperties;
    // The bundle folder (or the executable's folder when there is no bundle).
    QString location;
    // The executable the copy starts with.
    QString executablePath;

    // The running copy.
    static BundleInfo main();
    // The copy whose executable is at this path.
    static BundleInfo forExecutable(const QString& executablePath);

    // The executable's path relative to the bundle folder ("tuckery", "bin/tuckery").
    QString executableRelativePath() const;
};
