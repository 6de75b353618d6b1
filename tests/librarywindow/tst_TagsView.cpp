// The tags screen on the real model: the list and its order, choosing a tag, renaming, removing
// with its confirmation, and the empty screen.
#include "LibraryTestSupport.h"

#include "librarywindow/LibraryControls.h"
#include "librarywindow/TagListModel.h"
#include "librarywindow/TagListView.h"
#include "librarywindow/TagsView.h"
#include "theme/PlainButton.h"

#include "UserDefaults.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace LibraryTest;

namespace {

// Flattens the shown tags into "name count" strings in the view's current order, so a whole screen
// can be checked with one QCOMPARE; a tag "travel" carried by 4 links reads "travel 4".
QStringList listed(const TagsView& view)
{
    QStringList tags;
    for (const TagSummary& tag : view.shownTags())
        tags << tag.name + QStringLiteral(" ") + QString::number(tag.count);
    return tags;
}

using Part = TagListView::Part;

// Clicks a control of a tag's row, scrolled into view first.
void clickPart(TagsView& view, const QString& name, Part part)
{
    // A missing tag fails the test with its name in the message, and QVERIFY2 returns from this
    // helper before any click is sent.
    const int row = view.row(name);
    QVERIFY2(row >= 0, qPrintable(name));
    // partRect gives viewport coordinates, so the row must be scrolled into view first; the check
    // below makes sure the click really lands on the control.
    view.list()->scrollTo(view.list()->model()->index(row, 0));
    const QRect rect = view.list()->partRect(row, part);
    QVERIFY(view.list()->viewport()->rect().contains(rect));
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
}

// The accessible row of a tag on screen.
QAccessibleInterface* accessibleRow(TagsView& view, const QString& name)
{
    // Searches the list's direct accessible children for the one named "#" plus the tag, and
    // returns nullptr when no row matches.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.list());
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->text(QAccessible::Name) == u'#' + name)
            return list->child(i);
    }
    return nullptr;
}

// Reads the help text of one control of a tag's row. Any tooltip already up is hidden and waited
// out first, so text from an earlier call is never returned. A ToolTip help event is then sent at
// the control's centre, with its global position. The result is empty when no tooltip appears, and
// a marker string when the old one will not close.
QString toolTipAt(TagsView& view, const QString& name, Part part)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(a tooltip stays up)");
    const QRect rect = view.list()->partRect(view.row(name), part);
    QHelpEvent tip(QEvent::ToolTip, rect.center(), view.list()->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view.list()->viewport(), &tip);
    if (!QToolTip::isVisible())
        return {};
    return QToolTip::text();
}

// Five links, the last archived, with tags picked for the listing rules: "Cafe" and "café" on A
// and B, tag2 and tag10 to check number order, and "old only" carried by the archived link alone.
// Counted by hand: travel 4 (A, C, D, E), Cafe 2, tag2 2, news 1, tag10 1, old only 1.
Library taggedLibrary()
{
    QList<SavedLink> links{
        link("https://a.example/", "A", 1 * hour, {"Cafe", "tag10", "travel"}),
        link("https://b.example/", "B", 2 * hour, {"café", "tag2"}),
        link("https://c.example/", "C", 3 * hour, {"travel", "tag2"}),
        link("https://d.example/", "D", 4 * hour, {"travel", "news"}),
    };
    SavedLink archived = link("https://e.example/", "E", 5 * hour, {"travel", "old only"});
    archived.isArchived = true;
    links.append(archived);
    Library library;
    library.setLinks(links);
    return library;
}

} // namespace

// init builds a fresh model and a shown view before each test, and cleanup removes them after, so
// no test sees another's renames, removals or stored sort order.
class TagsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void everyTagWithItsCountInNameOrder();
    void mostLinksFirstIsStored();
    void rowsLookAndHelp();
    void choosingATagOpensTheLibraryFilteredByIt();
    void renaming_data();
    void renaming();
    void aRefusedRenameStaysInRenameMode();
    void renameModeMovesAndCancelKeepsTheTag();
    void removingAsksFirst();
    void anEmptyLibraryShowsNoTagsYet();
    void manyTagsBuildNoWidgetPerRow();
    void theKeyboardWalksTheRowsControls();

private:
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<TagsView> m_view;
    // Points into the model returned by the fixture's start; it is only valid while m_fixture
    // lives.
    AppModel* m_model = nullptr;
};

void TagsViewTest::init()
{
    // The library is saved before start so the model opens already holding it.
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->saveLibrary(taggedLibrary());
    m_model = &m_fixture->start();
    m_view = std::make_unique<TagsView>(*m_model);
    // A fixed size that is shown and laid out gives rowRect and partRect real geometry, and lets
    // all six rows fit on screen.
    m_view->resize(700, 700);
    m_view->show();
    QApplication::processEvents();
}

void TagsViewTest::cleanup()
{
    // The view was built on the fixture's model, so it is destroyed before the fixture.
    m_view.reset();
    m_fixture.reset();
}

void TagsViewTest::everyTagWithItsCountInNameOrder()
{
    // Archived links count; "Cafe" and "café" are one tag, named as first met; tag2 before tag10.
    QCOMPARE(listed(*m_view), (QStringList{"Cafe 2", "news 1", "old only 1", "tag2 2", "tag10 1", "travel 4"}));
    // Six distinct tags once the two spellings are merged, and travel comes last of the six in
    // name order, at row 5.
    QCOMPARE(m_view->findChild<QLabel*>(QStringLiteral("tagCountLabel"))->text(), QStringLiteral("6"));
    QCOMPARE(m_view->row(QStringLiteral("travel")), 5);
    QCOMPARE(m_view->list()->visibleRows(), (QList<int>{0, 1, 2, 3, 4, 5}));
    QVERIFY(!m_view->findChild<QLabel*>(QStringLiteral("noTagsLabel"))->isVisible());
}

// The sort choice shows in the button, is written to the user defaults, and is read back by any
// screen built later.
void TagsViewTest::mostLinksFirstIsStored()
{
    MenuButton* sort = m_view->sortMenu();
    QCOMPARE(sort->text(), QStringLiteral("Alphabetical"));
    QCOMPARE(sort->accessibleName(), QStringLiteral("Sort tags"));
    // buildMenu is given no parent here, so the unique_ptr deletes the menu.
    std::unique_ptr<QMenu> menu(sort->buildMenu(nullptr));
    QCOMPARE(menu->actions().size(), 2);
    // Only the first action, the current alphabetical order, carries an icon.
    QVERIFY(!menu->actions()[0]->icon().isNull());
    QVERIFY(menu->actions()[1]->icon().isNull());
    menu->actions()[1]->trigger();
    // Ties keep name order: Cafe before tag2 at 2 links, then news, old only and tag10 at 1 link.
    QCOMPARE(listed(*m_view), (QStringList{"travel 4", "Cafe 2", "tag2 2", "news 1", "old only 1", "tag10 1"}));
    QCOMPARE(m_fixture->defaults->stringValue(TagsView::sortOrderKey), std::optional(QStringLiteral("mostLinks")));
    QCOMPARE(sort->text(), QStringLiteral("Most links"));
    // A screen built later (a relaunch) keeps the order; an unknown stored value reads as
    // alphabetical.
    TagsView later(*m_model);
    QCOMPARE(later.sortOrder(), TagSummarySortOrder::mostLinks);
    // The value is changed after `later` was built and still changes its order, so sortOrder reads
    // the stored setting on each call.
    m_fixture->defaults->setString(TagsView::sortOrderKey, QStringLiteral("sideways"));
    QCOMPARE(later.sortOrder(), TagSummarySortOrder::alphabetical);
}

void TagsViewTest::rowsLookAndHelp()
{
    // Rows of one height, 8 apart, inset 34 from the sides.
    const QRect first = m_view->list()->rowRect(0);
    const QRect second = m_view->list()->rowRect(1);
    QCOMPARE(first.left(), 34);
    // QRect::right() is left + width - 1, hence the extra 1 in this margin and in the gap below.
    QCOMPARE(m_view->list()->viewport()->width() - first.right() - 1, 34);
    QCOMPARE(second.top() - first.bottom() - 1, 8);
    QCOMPARE(second.height(), first.height());
    // The symbols' help texts carry the bare name; the tag button has none.
    QCOMPARE(toolTipAt(*m_view, QStringLiteral("news"), Part::rename), LibraryText::toolTip(QStringLiteral("Rename news")));
    QCOMPARE(toolTipAt(*m_view, QStringLiteral("news"), Part::remove), LibraryText::toolTip(QStringLiteral("Remove news")));
    QCOMPARE(toolTipAt(*m_view, QStringLiteral("news"), Part::tag), QString());
    // Assistive technology sees each row with its three buttons, named as the help texts.
    QAccessibleInterface* row = accessibleRow(*m_view, QStringLiteral("news"));
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Description), QStringLiteral("1 link"));
    QCOMPARE(row->childCount(), 3);
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i) {
        QCOMPARE(row->child(i)->role(), QAccessible::Button);
        QCOMPARE(row->child(i)->parent(), row);
        names << row->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(names, (QStringList{"#news", "Rename news", "Remove news"}));
    // Pressing the rename child through accessibility enters rename mode, just as a click on the
    // pencil does.
    row->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_view->editingTag(), std::optional(QStringLiteral("news")));
    // The row being renamed offers the editor's field and buttons instead.
    QCOMPARE(row->child(0)->role(), QAccessible::EditableText);
    QCOMPARE(row->child(1)->text(QAccessible::Name), QStringLiteral("Save"));
    QCOMPARE(row->child(2)->text(QAccessible::Name), QStringLiteral("Cancel"));
}

void TagsViewTest::choosingATagOpensTheLibraryFilteredByIt()
{
    // Each filter is first set away from its default value, so the checks below prove that
    // choosing a tag resets them. The section starts on tags so the switch to library can be seen.
    m_model->setSection(AppSection::tags);
    m_model->setFilter(QStringLiteral("Archive"));
    m_model->setNotesOnly(true);
    m_model->setSelectedDomain(QStringLiteral("a.example"));
    m_model->setQuery(QStringLiteral("abc"));
    clickPart(*m_view, QStringLiteral("travel"), Part::tag);
    QCOMPARE(m_model->section(), AppSection::library);
    QCOMPARE(m_model->selectedTag(), std::optional(QStringLiteral("travel")));
    QCOMPARE(m_model->filter(), QStringLiteral("All links"));
    QVERIFY(!m_model->notesOnly());
    QVERIFY(!m_model->selectedDomain());
    QCOMPARE(m_model->query(), QString());
}

void TagsViewTest::renaming_data()
{
    // Each row gives the tag to rename, the text typed into the field, the expected listing
    // afterwards, and the expected toast message, which is empty when no notice must appear.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("notice");

    QTest::newRow("a new name on every link")
        << "news" << "world" << QStringList{"Cafe 2", "old only 1", "tag2 2", "tag10 1", "travel 4", "world 1"}
        << "Tag updated on 1 link";
    QTest::newRow("a hash and blanks around the name are dropped")
        << "news" << "#world  " << QStringList{"Cafe 2", "old only 1", "tag2 2", "tag10 1", "travel 4", "world 1"}
        << "Tag updated on 1 link";
    // tag10's one link (A) joins tag2's B and C, giving "tag2 3".
    QTest::newRow("renaming onto another tag merges them")
        << "tag10" << "tag2" << QStringList{"Cafe 2", "news 1", "old only 1", "tag2 3", "travel 4"}
        << "Tag updated on 1 link";
    // The case-only change and the draft of hashes below both leave the listing as it was and
    // raise no toast.
    QTest::newRow("a change of letter case only is not applied")
        << "travel" << "TRAVEL" << QStringList{"Cafe 2", "news 1", "old only 1", "tag2 2", "tag10 1", "travel 4"} << "";
    QTest::newRow("a draft of hashes only changes nothing")
        << "travel" << "##" << QStringList{"Cafe 2", "news 1", "old only 1", "tag2 2", "tag10 1", "travel 4"} << "";
    QTest::newRow("a long name is cut to 50 characters")
        << "news" << QString(60, QLatin1Char('n'))
        << QStringList{"Cafe 2", QString(50, QLatin1Char('n')) + " 1", "old only 1", "tag2 2", "tag10 1", "travel 4"}
        << "Tag updated on 1 link";
}

void TagsViewTest::renaming()
{
    QFETCH(QString, tag);
    QFETCH(QString, draft);
    QFETCH(QStringList, after);
    QFETCH(QString, notice);
    clickPart(*m_view, tag, Part::rename);
    QCOMPARE(m_view->editingTag(), std::optional(tag));
    QLineEdit* field = m_view->renameField();
    QVERIFY(field && field->isVisible());
    // The field sits on the tag's row.
    const QRect row = m_view->list()->rowRect(m_view->row(tag));
    QVERIFY(row.contains(field->mapTo(m_view->list()->viewport(), field->rect().center())));
    QCOMPARE(field->text(), tag);
    QCOMPARE(field->placeholderText(), QStringLiteral("Tag name"));
    // Selecting all first means the typed draft replaces the prefilled name rather than being
    // added to it.
    field->selectAll();
    QTest::keyClicks(field, draft);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!m_view->editingTag());
    QCOMPARE(listed(*m_view), after);
    // Checking before the flush would find no toast, even in the rows that expect one.
    m_model->flush(); // the notice comes once the file is written
    if (notice.isEmpty())
        QVERIFY(!m_model->toast());
    else
        QCOMPARE(m_model->toast()->message, notice);
}

void TagsViewTest::aRefusedRenameStaysInRenameMode()
{
    // A tag no link carries any more: the model refuses, silently.
    const TagSummary gone{QStringLiteral("gone"), 1};
    // The rename is driven through the view's own calls, because no row exists to click for a tag
    // that is absent from the library.
    m_view->beginRename(gone);
    m_view->setDraft(QStringLiteral("new"));
    m_view->saveRename(gone);
    QCOMPARE(m_view->editingTag(), std::optional(QStringLiteral("gone")));
    // Rename mode and the typed draft both survive, so the user can correct the name and try
    // again.
    QCOMPARE(m_view->draft(), QStringLiteral("new"));
}

void TagsViewTest::renameModeMovesAndCancelKeepsTheTag()
{
    const QList<TagSummary> tags = m_view->shownTags();
    m_view->beginRename(tags[0]);
    m_view->setDraft(QStringLiteral("typed"));
    // Another row's rename button moves rename mode there with that row's name.
    QLineEdit* field = m_view->renameField();
    clickPart(*m_view, QStringLiteral("news"), Part::rename);
    QCOMPARE(m_view->editingTag(), std::optional(QStringLiteral("news")));
    QCOMPARE(m_view->draft(), QStringLiteral("news"));
    // One editor, moved to the row.
    QCOMPARE(m_view->renameField(), field);
    QCOMPARE(field->text(), QStringLiteral("news"));
    QTest::mouseClick(m_view->list()->editor()->cancelButton(), Qt::LeftButton);
    QVERIFY(!m_view->editingTag());
    QVERIFY(listed(*m_view).contains(QStringLiteral("news 1")));
    // After a cancel the field is gone entirely, not just hidden.
    QVERIFY(!m_view->renameField());
    // Escape in the field cancels too.
    clickPart(*m_view, QStringLiteral("news"), Part::rename);
    QTest::keyClick(m_view->renameField(), Qt::Key_Escape);
    QVERIFY(!m_view->editingTag());
}

void TagsViewTest::removingAsksFirst()
{
    const InterfaceFont font;
    // The remove button only opens a confirmation; nothing is removed until the alert is answered.
    clickPart(*m_view, QStringLiteral("travel"), Part::remove);
    QMessageBox* alert = m_view->removeConfirmation();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), QStringLiteral("Remove #travel?"));
    // The count in the message matches the tag's links, archived one included, and is worded as "4
    // links" here and "1 link" for news below.
    QCOMPARE(alert->informativeText(),
             QStringLiteral("The links will stay in your library. Only this tag will be removed from 4 links."));
    // The alert's wording must wrap to between one and three lines, as counted by messageLines.
    QVERIFY(messageLines(alert) >= 1 && messageLines(alert) <= 3);
    QCOMPARE(m_view->deletingTag()->name, QStringLiteral("travel"));
    alert->reject();
    // QTRY_VERIFY polls because the confirmation is only cleared once events have run.
    QTRY_VERIFY(!m_view->removeConfirmation());
    QVERIFY(!m_view->deletingTag());
    QVERIFY(listed(*m_view).contains(QStringLiteral("travel 4")));

    clickPart(*m_view, QStringLiteral("news"), Part::remove);
    alert = m_view->removeConfirmation();
    QCOMPARE(alert->informativeText(),
             QStringLiteral("The links will stay in your library. Only this tag will be removed from 1 link."));
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == u"Remove tag")
            button->click();
    }
    QTRY_VERIFY(!m_view->removeConfirmation());
    QVERIFY(!listed(*m_view).contains(QStringLiteral("news 1")));
    m_model->flush();
    QCOMPARE(m_model->toast()->message, QStringLiteral("Tag removed from 1 link"));
    // Removing a tag only strips it from its link; all five links are still in the library.
    QCOMPARE(m_model->library().links().size(), 5);
}

void TagsViewTest::anEmptyLibraryShowsNoTagsYet()
{
    // The view is dropped before the fixture is replaced, as in cleanup.
    m_view.reset();
    m_fixture = std::make_unique<ModelFixture>();
    Library library;
    library.setLinks({link("https://a.example/", "Untagged", hour)});
    m_fixture->saveLibrary(library);
    m_model = &m_fixture->start();
    m_view = std::make_unique<TagsView>(*m_model);
    m_view->show();
    QVERIFY(m_view->findChild<QLabel*>(QStringLiteral("noTagsLabel"))->isVisible());
    QCOMPARE(m_view->findChild<QLabel*>(QStringLiteral("tagCountLabel"))->text(), QStringLiteral("0"));
    // The sort button stays shown even when there are no tags to sort.
    QVERIFY(m_view->sortMenu()->isVisible());
}

void TagsViewTest::manyTagsBuildNoWidgetPerRow()
{
    // 3,000 distinct tags: the screen is made of the same few widgets as for six, while it lists
    // them, while a row is renamed and after the library changes.
    m_view.reset();
    m_fixture = std::make_unique<ModelFixture>();
    QList<SavedLink> links;
    for (int i = 0; i < 1000; ++i) {
        // Each link i carries topic-3i, topic-3i+1 and topic-3i+2, so 1,000 links give 3,000
        // distinct tags; link 2, for example, carries topic-6, topic-7 and topic-8.
        links.append(link(QStringLiteral("https://site%1.example/").arg(i), QStringLiteral("Page %1").arg(i), i * 60.0,
                          {QStringLiteral("topic-%1").arg(3 * i), QStringLiteral("topic-%1").arg(3 * i + 1),
                           QStringLiteral("topic-%1").arg(3 * i + 2)}));
    }
    Library library;
    library.setLinks(links);
    m_fixture->saveLibrary(library);
    m_model = &m_fixture->start();
    m_view = std::make_unique<TagsView>(*m_model);
    m_view->resize(700, 700);
    m_view->show();
    QApplication::processEvents();
    QCOMPARE(m_view->shownTags().size(), 3000);
    const auto widgets = [this] { return m_view->findChildren<QWidget*>().size(); };
    const qsizetype listing = widgets();
    // The failure message reports the widget count that was found.
    QVERIFY2(listing < 100, qPrintable(QString::number(listing)));

    m_view->beginRename(m_view->shownTags().at(1500));
    QApplication::processEvents();
    const qsizetype renaming = widgets();
    // Rename mode may add only the editor's few widgets, fewer than ten.
    QVERIFY2(renaming < listing + 10, qPrintable(QString::number(renaming)));
    m_view->beginRename(m_view->shownTags().at(2));
    QApplication::processEvents();
    // Moving rename mode to a different row must reuse the same editor, leaving the count
    // unchanged.
    QCOMPARE(widgets(), renaming);
    m_view->cancelRename();
    // "renamed" is a new name, so topic-7 is replaced one for one and the total stays at 3,000.
    QVERIFY(m_model->renameTag(QStringLiteral("topic-7"), QStringLiteral("renamed")));
    QApplication::processEvents();
    QCOMPARE(m_view->shownTags().size(), 3000);
    QVERIFY(widgets() <= renaming);
}

void TagsViewTest::theKeyboardWalksTheRowsControls()
{
    m_view->activateWindow();
    // Key events only steer focus inside an active window, hence the wait.
    QTRY_VERIFY(m_view->isActiveWindow());
    TagListView* list = m_view->list();
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // Tab lands on the first row's tag and walks its controls, then the next row's.
    QCOMPARE(list->currentIndex().row(), 0);
    // Focus starting in the list lands on the first row's tag control.
    QCOMPARE(list->focusedPart(), Part::tag);
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedPart(), Part::rename);
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedPart(), Part::remove);
    QTest::keyClick(list, Qt::Key_Tab);
    // Tab past a row's last control moves on to the next row's tag, and Backtab goes back to the
    // previous row's remove.
    QCOMPARE(list->currentIndex().row(), 1);
    QCOMPARE(list->focusedPart(), Part::tag);
    QTest::keyClick(list, Qt::Key_Backtab);
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(list->focusedPart(), Part::remove);
    // Down and Up move between rows, Left and Right between controls.
    QTest::keyClick(list, Qt::Key_Down);
    // Down keeps the remove part on row 1, and Left then steps to its rename control.
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(list->currentIndex().row(), 1);
    QCOMPARE(list->focusedPart(), Part::rename);
    QCOMPARE(m_view->shownTags().at(1).name, QStringLiteral("news"));
    // Return on the pencil starts the rename with the text in the field; Return there saves and
    // the focus comes back to the row under its new name.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_view->editingTag(), std::optional(QStringLiteral("news")));
    QTRY_VERIFY(m_view->renameField()->hasFocus());
    m_view->renameField()->selectAll();
    QTest::keyClicks(m_view->renameField(), QStringLiteral("world"));
    QTest::keyClick(m_view->renameField(), Qt::Key_Return);
    QVERIFY(!m_view->editingTag());
    QVERIFY(list->hasFocus());
    QCOMPARE(list->currentIndex().row(), m_view->row(QStringLiteral("world")));
    // After the save, the current row follows the tag to its new place under the name "world", and
    // focus stays on the rename control.
    QCOMPARE(list->focusedPart(), Part::rename);
    // A change of the library keeps the keyboard on its tag, or on the row that took its place.
    list->setCurrent(m_view->row(QStringLiteral("tag2")), Part::remove);
    // Removing Cafe shifts every later row up by one, yet the current index must still point at
    // tag2.
    QVERIFY(m_model->deleteTag(QStringLiteral("Cafe")));
    QCOMPARE(m_view->shownTags().at(list->currentIndex().row()).name, QStringLiteral("tag2"));
    const int place = list->currentIndex().row();
    QVERIFY(m_model->deleteTag(QStringLiteral("tag2")));
    // With tag2 itself gone, the current index stays at the same position, now on the row that
    // took its place, with the same part.
    QCOMPARE(list->currentIndex().row(), place);
    QCOMPARE(list->focusedPart(), Part::remove);
    // Space on a tag opens the library filtered by it.
    QTest::keyClick(list, Qt::Key_Home);
    // Home and then two Lefts bring focus to the first row's tag control, as checked next.
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(list->focusedPart(), Part::tag);
    // The section is set to tags first so the switch to library caused by Space can be seen.
    m_model->setSection(AppSection::tags);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(m_model->selectedTag(), std::optional(m_view->shownTags().first().name));
    QCOMPARE(m_model->section(), AppSection::library);
}

QTEST_MAIN(TagsViewTest)
#include "tst_TagsView.moc"
