#include "SheetPresenter.h"

#include <QDialog>
#include <QEvent>

SheetPresenter::SheetPresenter(QWidget* host, Current current, std::function<void()> clear, Factory factory,
                               QObject* parent)
    : QObject(parent), m_host(host), m_current(std::move(current)), m_clear(std::move(clear)),
      m_factory(std::move(factory))
{
    m_host->installEventFilter(this);
}

bool SheetPresenter::eventFilter(QObject* watched, QEvent* event)
{
    // The host is shown before its window is handed to the window system: the waiting sheet
    // opens on the next turn.
    if (watched == m_host && event->type() == QEvent::Show && m_waitingForHost)
        QMetaObject::invokeMethod(this, &SheetPresenter::sync, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void SheetPresenter::sync()
{
    const std::optional<QString> key = m_current();
    if (m_sheet && (!key || *key != m_key)) {
        // The model let go of the record (or moved to another): the sheet closes by itself.
        QDialog* sheet = m_sheet;
        m_sheet = nullptr;
        m_closing = true;
        sheet->reject();
        m_closing = false;
        sheet->deleteLater();
    }
    m_waitingForHost = false;
    if (!key || m_sheet || !m_factory)
        return;
    if (!m_host->isVisible()) {
        m_waitingForHost = true;
        return;
    }
    QDialog* sheet = m_factory(m_host);
    if (!sheet)
        return;
    m_sheet = sheet;
    m_key = *key;
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet, key = *key] { dismissed(sheet, key); });
    sheet->open();
}

void SheetPresenter::dismissed(QDialog* sheet, const QString& key)
{
    if (m_closing || m_sheet != sheet)
        return;
    m_sheet = nullptr;
    sheet->deleteLater();
    // Closed by the user (or by its own buttons): the property lets go too, unless it already
    // names another record.
    const std::optional<QString> current = m_current();
    if (current && *current == key)
        m_clear();
    sync();
}
