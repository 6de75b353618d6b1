/*
 * Runs one automation program through ScriptProcess and reduces its outcome to a single Result.
 * That is either the raw output bytes, a launch failure, or a browser failure carrying a message
 * for the user.
 */
#include "BrowserScript.h"

#include "ScriptProcess.h"

void BrowserScript::run(const QString& program, QObject* context, Completion completion) const
{
    ScriptProcess::start(
        m_host, program, m_timeLimitMs, context,
        [completion = std::move(completion)](const ScriptOutcome& outcome) {
            if (!outcome.launched) {
                completion(CaptureFailure::launch(outcome.launchError));
            } else if (outcome.succeeded()) {
                completion(outcome.output);
            } else if (ScriptProcess::utf8Text(outcome.errorOutput)
                           .contains(QLatin1String("1743"))) {
                // Error output containing 1743 gets the Automation settings message; every other
                // failed run gets the generic refresh message below.
                completion(CaptureFailure::browser(CaptureError::failed(
                    QStringLiteral("Allow Tuckery in System Settings → Privacy & "
                                   "Security → Automation."))));
            } else {
                completion(CaptureFailure::browser(CaptureError::failed(
                    QStringLiteral("The browser did not respond. Try refreshing."))));
            }
        });
}
