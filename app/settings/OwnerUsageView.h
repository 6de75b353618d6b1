#pragma once

#include "usage/UsageReport.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class OwnerReportSource;
class PlainButton;
class QVBoxLayout;
class ThemedLabel;

// The owner's usage report at the end of the anonymous-usage card: for the usage service's
// owner, a button that loads the last days' aggregate counts and, once loaded, a total for
// each of the nine counted events. For everyone else it shows nothing and takes no space.
//
// It keeps the last report or the last failure only while it is shown; a change of the
// source's identity clears both (a load still running lands when it arrives).
class OwnerUsageView : public QWidget {
    Q_OBJECT
public:
    static QString loadTitle();    // "Load owner report · last 30 days"
    static QString loadingTitle(); // "Loading…"
    static QString heading(int days);
    static QString footnote();

    explicit OwnerUsageView(OwnerReportSource& account, QWidget* parent = nullptr);

    const std::optional<UsageReport>& report() const { return m_report; }
    const std::optional<QString>& message() const { return m_message; }
    bool isLoading() const { return m_loading; }

    // The load button's action.
    void load();

private:
    void accountChanged();
    void showState();

    QPointer<OwnerReportSource> m_account;
    std::optional<QString> m_identity;
    std::optional<UsageReport> m_report;
    std::optional<QString> m_message;
    bool m_loading = false;

    PlainButton* m_button = nullptr;
    ThemedLabel* m_messageLabel = nullptr;
    QWidget* m_reportBlock = nullptr;
    ThemedLabel* m_heading = nullptr;
    QList<QWidget*> m_totals;
};
