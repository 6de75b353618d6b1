// Outside text is shown as written everywhere in the library window: a title, tag, note and site
// name full of markup and "&" go through the rows, the menus, the chips, the tooltips and the
// alerts and come out as the same characters.
#include "LibraryTestSupport.h"

#include "librarywindow/FilterRow.h"
#include "librarywindow/LibraryControls.h"
#include "librarywindow/LibraryNotices.h"
#include "librarywindow/LibraryToolbar.h"
#include "librarywindow/LinkRow.h"
#include "librarywindow/TagListView.h"
#include "librarywindow/TagsView.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>

using namespace LibraryTest;

namespace {

const QString hostile = QStringLiteral("<b>x</b> & <img src=x>");

// What a tooltip or a rich label shows, as plain characters.
QString shownText(const QString& richOrPlain)
{
    if (!Qt::mightBeRichText(richOrPlain))
        return richOrPlain;
    QTextDocument document;
    document.setHtml(richOrPlain);
    return document.toPlainText();
}

// What a menu entry shows: "&&" is one "&", a single "&" marks a mnemonic.
QString shownTitle(const QAction* action)
{
    QString shown;
    const QString text = action->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

QStringList shownTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << shownTitle(action);
    return titles;
}

void verifyPlainLabels(QMessageBox* box)
{
    for (const QLabel* label : box->findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

} // namespace

class PlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outsideTextShowsAsWritten();
};

void PlainText::outsideTextShowsAsWritten()
{
    ModelFixture fixture;
    Library library;
    // No host: the site name is the address text itself.
    SavedLink odd = link(hostile, hostile, hour, {hostile}, hostile);
    library.setLinks({odd, link("https://plain.example/", "Plain", 2 * hour, {"plain"})});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    model.setShowingOnboarding(false);
    Screen screen(model, QSize(1400, 900));

    // The painted row.
    const int row = screen.rowOf(model, hostile);
    const LinkRow::Layout* layout = screen.list().rowLayout(row);
    QCOMPARE(layout->titleLines, QStringList{hostile});
    QCOMPARE(layout->domain, hostile);
    QCOMPARE(layout->noteLines, QStringList{hostile});
    QCOMPARE(layout->chipTexts, QStringList{"#" + hostile});

    // The chip's tooltip.
    const QRectF frame = screen.list().linkFrame(row);
    const QPoint chip = (layout->chips.at(0).center() + frame.topLeft()).toPoint();
    QHelpEvent tip(QEvent::ToolTip, chip, screen.list().viewport()->mapToGlobal(chip));
    QApplication::sendEvent(screen.list().viewport(), &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(shownText(QToolTip::text()), QStringLiteral("Find links tagged ") + hostile);
    QToolTip::hideText();

    // The filters menu: the tag and the website.
    std::unique_ptr<QMenu> menu(screen.view->filterRow()->filtersMenu()->buildMenu(nullptr));
    QVERIFY(shownTitles(menu->findChild<QMenu*>(QStringLiteral("tagsSubmenu"))).contains(hostile + QStringLiteral("  ·  1")));
    QVERIFY(shownTitles(menu->findChild<QMenu*>(QStringLiteral("websitesSubmenu"))).contains(hostile));

    // The result summary and its chips, and the "#" drop-down.
    model.setSelectedTag(hostile);
    model.setSelectedDomain(hostile);
    QCOMPARE(screen.view->resultSummary()->chips(), (QStringList{"#" + hostile, hostile}));
    model.clearFilters();
    model.setQuery(QStringLiteral("#<b"));
    screen.view->activateWindow();
    screen.view->toolbar()->focusSearch();
    QTRY_VERIFY(screen.view->toolbar()->dropdown()->isVisible());
    QCOMPARE(screen.view->toolbar()->dropdown()->rows().first()->tag().name, hostile);
    QCOMPARE(screen.view->toolbar()->dropdown()->rows().first()->accessibleName(), "#" + hostile);
    model.setQuery(hostile);
    QCOMPARE(screen.view->resultSummary()->text(), QStringLiteral("Everywhere · “") + hostile + QStringLiteral("”"));
    model.setQuery(QString());

    // The row's menus carry no outside text; the tags screen's tooltips and confirmation do.
    TagsView tags(model);
    tags.show();
    const int tagRow = tags.row(hostile);
    QVERIFY(tagRow >= 0);
    const QRect rename = tags.list()->partRect(tagRow, TagListView::Part::rename);
    QHelpEvent renameTip(QEvent::ToolTip, rename.center(), tags.list()->viewport()->mapToGlobal(rename.center()));
    QApplication::sendEvent(tags.list()->viewport(), &renameTip);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(shownText(QToolTip::text()), QStringLiteral("Rename ") + hostile);
    QToolTip::hideText();
    QAccessibleInterface* tagList = QAccessible::queryAccessibleInterface(tags.list());
    QCOMPARE(tagList->child(0)->child(1)->text(QAccessible::Name), QStringLiteral("Rename ") + hostile);
    tags.askRemove(tags.shownTags().first());
    QMessageBox* confirmation = tags.removeConfirmation();
    QCOMPARE(confirmation->text(), QStringLiteral("Remove #") + hostile + QStringLiteral("?"));
    verifyPlainLabels(confirmation);
    confirmation->reject();

    // The error alert.
    model.setError(hostile);
    QTRY_VERIFY(screen.view->alert());
    QCOMPARE(screen.view->alert()->informativeText(), hostile);
    verifyPlainLabels(screen.view->alert());
    screen.view->alert()->reject();

    // Menu titles show "&" as written and no tab column.
    QCOMPARE(LibraryText::menuTitle(QStringLiteral("a & b\tc")), QStringLiteral("a && b c"));
}

QTEST_MAIN(PlainText)
#include "tst_PlainText.moc"
