#pragma once

#include "capture/CaptureNotice.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The toast's content for one notice: a status icon (a check mark, or an exclamation mark in
// orange for an error), the title and the message, the "Save" / "Add note…" offer of a copied
// link, the "Open Automation Settings ↗" button, and a dismiss button. Always 370 wide; its
// height follows the text. Built afresh for every notice; its buttons only call its actions.
class CaptureNoticeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 370;

    struct Actions {
        std::function<void()> dismiss;
        std::function<void()> openSettings;
        std::function<void(const QString& url, bool withNote)> saveClipboard;
    };

    CaptureNoticeView(CaptureNotice notice, Actions actions, QWidget* parent = nullptr);

    const CaptureNotice& notice() const { return m_notice; }
    // The size the panel takes: 370 wide, as tall as the content needs.
    QSize fittingSize() const;

    QSize sizeHint() const override { return fittingSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureNotice m_notice;
    Actions m_actions;
};
