#pragma once

#include "SettingsCard.h"

#include "common/Result.h"

#include <QStringList>
#include <QWidget>

class AppModel;
class ErrorLine;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class PlainButton;
class TuckleButton;
class ThemedLabel;

// The website cleanup's settings: whether "Clean Up Tabs…" may run, whether it shows the
// tabs for review first or closes them at once, and the websites whose tabs it closes. The
// switch and the approval are the model's settings; the websites are kept in the model (and
// stored by it) in the cleanup's own comparable form, so "WWW.Example.com/news" is kept as
// "example.com". A website already on the list, or text that names no one website (a
// wildcard, a list, a bare top-level name such as "com"), is refused with a line saying why;
// websites stored earlier are shown and used as they are. The card also runs the cleanup.
class WebsiteCleanupCard : public SettingsCard {
    Q_OBJECT
public:
    // The list with the typed website added, or the line that refuses it.
    static Result<QStringList> withWebsite(const QStringList& websites, const QString& typed);

    explicit WebsiteCleanupCard(AppModel& model, QWidget* parent = nullptr);

    // Adds what the field holds; true when it was added.
    bool addTypedWebsite();

private:
    void showWebsites();
    void showApproval();
    void updateRunButton();

    AppModel& m_model;
    QCheckBox* m_enabled = nullptr;
    QRadioButton* m_ask = nullptr;
    QRadioButton* m_immediate = nullptr;
    QVBoxLayout* m_list = nullptr;
    ThemedLabel* m_empty = nullptr;
    QLineEdit* m_field = nullptr;
    TuckleButton* m_add = nullptr;
    ErrorLine* m_refusal = nullptr;
    PlainButton* m_run = nullptr;
};
