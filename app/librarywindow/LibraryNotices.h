#pragma once

#include <QWidget>

class AppModel;
class ElidingLabel;
class QHBoxLayout;
class ThemedLabel;
class UserDefaults;

// The blocks of the library screen between the toolbar and the list: the onboarding banner, the
// usage notice, the archive header and the result summary. Each reads the model and shows or
// hides itself.

// An invitation to take the tour, while onboarding is not completed.
class OnboardingBanner : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingBanner(AppModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// The one-time note that anonymous usage counts are on, with "Settings", "Turn off" and a
// dismiss button. Once answered it never shows again ("hasSeenUsageNotice").
class UsageNotice : public QWidget {
    Q_OBJECT
public:
    static inline const QString seenKey = QStringLiteral("hasSeenUsageNotice");

    explicit UsageNotice(AppModel& model, QWidget* parent = nullptr);
    // Shows the notice unless it was seen (read again from the settings).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void markSeen();
    AppModel& m_model;
};

// "Kept here until you’re ready to let go." with "Empty archive…", over the archive's links.
class ArchiveHeader : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveHeader(AppModel& model, QWidget* parent = nullptr);
    void refresh();

Q_SIGNALS:
    // The user asked to delete every archived link for good.
    void emptyRequested();

private:
    AppModel& m_model;
};

// What the list shows while a query or a refinement is on: "Everywhere · “recipes”" or
// "Filtered library", a chip per refinement, and "Clear filters".
class ResultSummary : public QWidget {
    Q_OBJECT
public:
    explicit ResultSummary(AppModel& model, QWidget* parent = nullptr);
    void refresh();
    QString text() const;
    QStringList chips() const;

private:
    AppModel& m_model;
    ElidingLabel* m_text;
    QHBoxLayout* m_chips;
};
