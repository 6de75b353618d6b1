#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// Shows one window-modal sheet while a property of the model asks for it: the sheet opens when
// the property is set, closes when the property is cleared (or names another record, which then
// gets its own sheet), and a sheet the user dismisses clears the property.
//
// A sheet opens only over a host that is on screen. Asked for while the host's window is not
// shown (the tour of a first launch, asked for while the window is being built), it opens on
// the turn of the event loop after the window is shown, so that the window system has the
// window before the sheet and puts the sheet in front of it.
class SheetPresenter : public QObject {
    Q_OBJECT
public:
    // The record the property holds, as a key (a link's id, "shown"), or nothing when it is clear.
    using Current = std::function<std::optional<QString>()>;
    using Factory = std::function<QDialog*(QWidget* parent)>;

    SheetPresenter(QWidget* host, Current current, std::function<void()> clear, Factory factory,
                   QObject* parent = nullptr);

    // Opens, replaces or closes the sheet to match the property. Connected to its change signal.
    void sync();
    // The sheet on screen, if any.
    QDialog* sheet() const { return m_sheet; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismissed(QDialog* sheet, const QString& key);

    QWidget* m_host;
    Current m_current;
    std::function<void()> m_clear;
    Factory m_factory;
    QPointer<QDialog> m_sheet;
    QString m_key;
    bool m_closing = false;
    // A sheet is asked for and waits for the host to be shown.
    bool m_waitingForHost = false;
};
