#pragma once

#include "capture/CaptureError.h"

#include <QString>
#include <optional>

// Why a browser operation failed: a browser error with its message for the user, or, rarely,
// the script host could not be started or the browser's answer could not be read. The last
// two carry only a technical detail; whoever shows them uses a message of its own.
struct CaptureFailure {
    enum class Kind { browser, launch, decoding };

    Kind kind = Kind::browser;
    std::optional<CaptureError> error; // set exactly when kind is browser
    QString detail;                    // launch and decoding failures

    static CaptureFailure browser(CaptureError error)
    {
        return {Kind::browser, std::move(error), {}};
    }
    static CaptureFailure launch(QString detail)
    {
        return {Kind::launch, std::nullopt, std::move(detail)};
    }
    static CaptureFailure decoding(QString detail)
    {
        return {Kind::decoding, std::nullopt, std::move(detail)};
    }

    bool operator==(const CaptureFailure&) const = default;
};
