#include "AppDelegate.h"

#include "CaptureNoticePanel.h"
#include "CaptureNoticeView.h"

#include "model/AppModel.h"
#include "theme/Theme.h"

#include "Announcer.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// The toast's top-right corner: 24 from the right and 20 below the top of the available area
// of the screen under the mouse pointer (the primary screen when none is under it).
std::optional<QPoint> toastOrigin(const QSize& size)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect area = screen->availableGeometry();
    return QPoint(area.x() + area.width() - size.width() - 24, area.y() + 20);
}

} // namespace

void AppDelegate::presentToast(const CaptureNotice& notice)
{
    // The earlier notice's timer can no longer hide anything, and its panel goes.
    m_toastDismiss.reset();
    if (m_toastPanel) {
        m_toastPanel->hide();
        m_toastPanel->deleteLater();
    }

    auto* panel = new CaptureNoticePanel;
    if (m_model)
        Theme::tuckleAppearance(panel, *m_model->environment().defaults);
    QPointer<CaptureNoticePanel> weakPanel(panel);
    QPointer<AppModel> model(m_model.get());

    CaptureNoticeView::Actions actions;
    actions.dismiss = [weakPanel] {
        if (weakPanel)
            weakPanel->hide();
    };
    actions.openSettings = [weakPanel, model] {
        if (weakPanel)
            weakPanel->hide();
        if (model)
            model->environment().workspace->openAutomationSettings();
    };
    actions.saveClipboard = [weakPanel, model](const QString& url, bool withNote) {
        if (weakPanel)
            weakPanel->hide();
        if (!model)
            return;
        QTimer::singleShot(0, model, [model, url, withNote] {
            if (model)
                model->saveClipboard(url, withNote);
        });
    };
    panel->setView(new CaptureNoticeView(notice, std::move(actions)));

    if (const std::optional<QPoint> origin = toastOrigin(panel->size()))
        panel->move(*origin);
    panel->show();
    panel->raise();
    m_toastPanel = panel;

    const double scale = m_environment.model.noticeDurationScale;
    m_toastDismiss = std::make_unique<QTimer>();
    m_toastDismiss->setSingleShot(true);
    m_toastDismiss->setInterval(int(notice.duration() * 1000 * scale));
    connect(m_toastDismiss.get(), &QTimer::timeout, panel, [weakPanel] {
        if (weakPanel)
            weakPanel->hide();
    });
    m_toastDismiss->start();

    if (m_environment.announcer)
        m_environment.announcer->announce(panel, notice.title + QStringLiteral(". ") + notice.message,
                                          Announcer::Priority::high);
}

void AppDelegate::dismissClipboardNotice()
{
    if (!m_model)
        return;
    const std::optional<CaptureNotice>& toast = m_model->toast();
    if (!toast || !toast->clipboardURL)
        return;
    if (m_toastPanel)
        m_toastPanel->hide();
    m_model->setToast(std::nullopt);
}

void AppDelegate::keyWindowChanged(QWindow* focused)
{
    // A toast never keeps the keyboard. Where the window system hands it over anyway (one that
    // activates every window it shows), it goes straight back to the window that had it; when
    // no window of this application had it, nothing else is activated.
    const QPointer<QWindow> previous = m_keyWindow;
    m_keyWindow = focused;
    if (!focused || !focused->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return;
    m_keyWindow = previous;
    if (previous && previous->isVisible())
        previous->requestActivate();
}
