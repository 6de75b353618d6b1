// The tags screen on the real model: the list and its order, choosing a tag, renaming, removing
// with its confirmation, and the empty screen.
#include "LibraryTestSupport.h"

#include "library/LibraryControls.h"
#include "library/TagsView.h"

#include "UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace LibraryTest;

namespace {

// Flattens the view's shown tags into "name count" strings, in the order the view holds them, so
// one QCOMPARE checks both the list and its order; a tag on four links reads "travel 4".
QStringList listed(const TagsView& view)
{
    QStringList tags;
    for (const TagSummary& tag : view.shownTags())
        tags << tag.name + QStringLiteral(" ") + QString::number(tag.count);
    return tags;
}

// Five links, one hour apart in age, whose tags cover case and accent variants, numbered names, a
// name with a space and one tag ("travel") carried four times.
Library taggedLibrary()
{
    QList<SavedLink> links{
        link("https://a.example/", "A", 1 * hour, {"Cafe", "tag10", "travel"}),
        link("https://b.example/", "B", 2 * hour, {"café", "tag2"}),
        link("https://c.example/", "C", 3 * hour, {"travel", "tag2"}),
        link("https://d.example/", "D", 4 * hour, {"travel", "news"}),
    };
    // This archived link is the only carrier of "old only", so that tag being listed shows
    // archived links are counted; it also makes "travel" reach 4 (links A, C, D and E).
    SavedLink archived = link("https://e.example/", "E", 5 * hour, {"travel", "old only"});
    archived.isArchived = true;
    links.append(archived);
    Library library;
    library.setLinks(links);
    return library;
}

} // namespace

// Qt Test runs init before and cleanup after every test function, so renames, removals and a
// stored sort order made by one test never reach the next.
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

private:
    // Owns the model and its stored defaults; m_view and m_model both depend on it, so it is
    // released last.
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<TagsView> m_view;
    // Borrowed from m_fixture->start(); it is valid only while m_fixture lives and is reassigned
    // whenever the fixture is replaced.
    AppModel* m_model = nullptr;
};

// The library is saved before start(), and the tests expect the started model to hold it; the view
// is shown so that isVisible checks on its labels mean something.
void TagsViewTest::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->saveLibrary(taggedLibrary());
    m_model = &m_fixture->start();
    m_view = std::make_unique<TagsView>(*m_model);
    m_view->resize(700, 700);
    m_view->show();
    // Lets pending show and layout events run before the first assertion reads the widgets.
    QApplication::processEvents();
}

// The view is destroyed first because it was built on the model the fixture owns; the reverse
// order would leave the view holding a destroyed model.
void TagsViewTest::cleanup()
{
    m_view.reset();
    m_fixture.reset();
}

void TagsViewTest::everyTagWithItsCountInNameOrder()
{
    // Archived links count; "Cafe" and "café" are one tag, named as first met; tag2 before tag10.
    QCOMPARE(listed(*m_view), (QStringList{"Cafe 2", "news 1", "old only 1", "tag2 2", "tag10 1", "travel 4"}));
    // Six names: the two Cafe spellings merged into one, plus news, old only, tag2, tag10 and
    // travel.
    QCOMPARE(m_view->findChild<QLabel*>(QStringLiteral("tagCountLabel"))->text(), QStringLiteral("6"));
    // QVERIFY here checks that row() finds a widget for a listed name.
    QVERIFY(m_view->row(QStringLiteral("travel")));
    // With tags present the empty-screen label stays hidden; anEmptyLibraryShowsNoTagsYet checks
    // the opposite case.
    QVERIFY(!m_view->findChild<QLabel*>(QStringLiteral("noTagsLabel"))->isVisible());
}

void TagsViewTest::mostLinksFirstIsStored()
{
    MenuButton* sort = m_view->sortMenu();
    QCOMPARE(sort->text(), QStringLiteral("Alphabetical"));
    QCOMPARE(sort->accessibleName(), QStringLiteral("Sort tags"));
    // buildMenu gets no parent, so the unique_ptr is what deletes the menu when the test ends.
    std::unique_ptr<QMenu> menu(sort->buildMenu(nullptr));
    QCOMPARE(menu->actions().size(), 2);
    // Of the two entries, the icon marks the current order: the first (alphabetical) has one and
    // the second does not.
    QVERIFY(!menu->actions()[0]->icon().isNull());
    QVERIFY(menu->actions()[1]->icon().isNull());
    menu->actions()[1]->trigger();
    // Ties on count keep name order: Cafe before tag2 at 2, then news, old only and tag10 at 1.
    QCOMPARE(listed(*m_view), (QStringList{"travel 4", "Cafe 2", "tag2 2", "news 1", "old only 1", "tag10 1"}));
    // The choice is written to the defaults as the string "mostLinks", which is what a later
    // screen reads.
    QCOMPARE(m_fixture->defaults->stringValue(TagsView::sortOrderKey), std::optional(QStringLiteral("mostLinks")));
    QCOMPARE(sort->text(), QStringLiteral("Most links"));
    // A screen built later (a relaunch) keeps the order; an unknown stored value reads as
    // alphabetical.
    TagsView later(*m_model);
    // This view was built after the change, so it reads the stored order rather than the first
    // view's state.
    QCOMPARE(later.sortOrder(), TagSummarySortOrder::mostLinks);
    m_fixture->defaults->setString(TagsView::sortOrderKey, QStringLiteral("sideways"));
    // The same view reports the new value without being rebuilt, so the order is read from the
    // defaults on each call rather than kept from construction.
    QCOMPARE(later.sortOrder(), TagSummarySortOrder::alphabetical);
}

void TagsViewTest::rowsLookAndHelp()
{
    // Each row's buttons name their tag, so a screen reader can tell "Rename news" from another
    // row's rename button.
    QWidget* row = m_view->row(QStringLiteral("news"));
    auto* rename = row->findChild<QAbstractButton*>(QStringLiteral("renameTagButton"));
    auto* remove = row->findChild<QAbstractButton*>(QStringLiteral("removeTagButton"));
    QCOMPARE(rename->accessibleName(), QStringLiteral("Rename news"));
    QCOMPARE(remove->accessibleName(), QStringLiteral("Remove news"));
    // The tag button reads as the tag with a leading "#", the same form the remove alert uses.
    QCOMPARE(row->findChild<QAbstractButton*>(QStringLiteral("tagButton"))->accessibleName(), QStringLiteral("#news"));
}

void TagsViewTest::choosingATagOpensTheLibraryFilteredByIt()
{
    // Every library filter is first moved away from its default, so each assertion below shows
    // that choosing a tag resets that filter.
    m_model->setSection(AppSection::tags);
    m_model->setFilter(QStringLiteral("Archive"));
    m_model->setNotesOnly(true);
    m_model->setSelectedDomain(QStringLiteral("a.example"));
    m_model->setQuery(QStringLiteral("abc"));
    QTest::mouseClick(m_view->row(QStringLiteral("travel"))->findChild<QAbstractButton*>(QStringLiteral("tagButton")),
                      Qt::LeftButton);
    // One click both switches to the library section and selects the tag; the filter, notes-only
    // flag, domain and query are all cleared.
    QCOMPARE(m_model->section(), AppSection::library);
    QCOMPARE(m_model->selectedTag(), std::optional(QStringLiteral("travel")));
    QCOMPARE(m_model->filter(), QStringLiteral("All links"));
    QVERIFY(!m_model->notesOnly());
    QVERIFY(!m_model->selectedDomain());
    QCOMPARE(m_model->query(), QString());
}

// Each row gives the tag to rename, the text typed, the full list expected afterwards and the
// toast message, where an empty notice means no toast is expected.
void TagsViewTest::renaming_data()
{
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
    // tag10 is on link A and tag2 on B and C, so the merge leaves "tag2 3" and updates one link.
    QTest::newRow("renaming onto another tag merges them")
        << "tag10" << "tag2" << QStringList{"Cafe 2", "news 1", "old only 1", "tag2 3", "travel 4"}
        << "Tag updated on 1 link";
    // Rows where nothing changes expect the unchanged list and no toast at all.
    QTest::newRow("a change of letter case only is not applied")
        << "travel" << "TRAVEL" << QStringList{"Cafe 2", "news 1", "old only 1", "tag2 2", "tag10 1", "travel 4"} << "";
    QTest::newRow("a draft of hashes only changes nothing")
        << "travel" << "##" << QStringList{"Cafe 2", "news 1", "old only 1", "tag2 2", "tag10 1", "travel 4"} << "";
    // Sixty n's are cut to fifty; the result sorts between "Cafe" and "old only".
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
    // The rename button switches the row into rename mode, and the field starts with the current
    // name.
    QTest::mouseClick(m_view->row(tag)->findChild<QAbstractButton*>(QStringLiteral("renameTagButton")), Qt::LeftButton);
    QCOMPARE(m_view->editingTag(), std::optional(tag));
    auto* field = m_view->row(tag)->findChild<QLineEdit*>(QStringLiteral("renameLineEdit"));
    QVERIFY(field);
    QCOMPARE(field->text(), tag);
    QCOMPARE(field->placeholderText(), QStringLiteral("Tag name"));
    // Without selecting first, the typed draft would be appended to the prefilled name, e.g.
    // "newsworld".
    field->selectAll();
    QTest::keyClicks(field, draft);
    // Return saves; whether or not the name changed, rename mode ends.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!m_view->editingTag());
    QCOMPARE(listed(*m_view), after);
    if (notice.isEmpty())
        QVERIFY(!m_model->toast());
    else
        QCOMPARE(m_model->toast()->message, notice);
}

void TagsViewTest::aRefusedRenameStaysInRenameMode()
{
    // A tag no link carries any more: the model refuses, silently.
    const TagSummary gone{QStringLiteral("gone"), 1};
    // The methods are called directly because no row exists for a tag that is on no link.
    m_view->beginRename(gone);
    m_view->setDraft(QStringLiteral("new"));
    m_view->saveRename(gone);
    // After a refusal the view keeps rename mode and the typed draft, so the text is not lost.
    QCOMPARE(m_view->editingTag(), std::optional(QStringLiteral("gone")));
    QCOMPARE(m_view->draft(), QStringLiteral("new"));
}

void TagsViewTest::renameModeMovesAndCancelKeepsTheTag()
{
    // The list is copied before rename mode starts; in alphabetical order tags[0] is "Cafe".
    const QList<TagSummary> tags = m_view->shownTags();
    m_view->beginRename(tags[0]);
    m_view->setDraft(QStringLiteral("typed"));
    // Another row's rename button moves rename mode there with that row's name.
    QTest::mouseClick(m_view->row(QStringLiteral("news"))->findChild<QAbstractButton*>(QStringLiteral("renameTagButton")),
                      Qt::LeftButton);
    QCOMPARE(m_view->editingTag(), std::optional(QStringLiteral("news")));
    // The draft takes the new row's name, and "typed" from the first row is dropped.
    QCOMPARE(m_view->draft(), QStringLiteral("news"));
    auto* cancel = m_view->row(QStringLiteral("news"))->findChild<QAbstractButton*>(QStringLiteral("renameCancelButton"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!m_view->editingTag());
    // Cancelling keeps the tag and its count unchanged.
    QVERIFY(listed(*m_view).contains(QStringLiteral("news 1")));
    // Escape in the field cancels too.
    QTest::mouseClick(m_view->row(QStringLiteral("news"))->findChild<QAbstractButton*>(QStringLiteral("renameTagButton")),
                      Qt::LeftButton);
    // No object name is given: the first line edit in the row, the rename field, receives Escape.
    QTest::keyClick(m_view->row(QStringLiteral("news"))->findChild<QLineEdit*>(), Qt::Key_Escape);
    QVERIFY(!m_view->editingTag());
}

void TagsViewTest::removingAsksFirst()
{
    QTest::mouseClick(m_view->row(QStringLiteral("travel"))->findChild<QAbstractButton*>(QStringLiteral("removeTagButton")),
                      Qt::LeftButton);
    // removeConfirmation() returns the alert while it is open and null once the view lets it go.
    QMessageBox* alert = m_view->removeConfirmation();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), QStringLiteral("Remove #travel?"));
    QCOMPARE(alert->informativeText(),
             QStringLiteral("The links will stay in your library. Only this tag will be removed from 4 links."));
    // deletingTag holds the tag awaiting confirmation and is cleared again when the alert is
    // rejected.
    QCOMPARE(m_view->deletingTag()->name, QStringLiteral("travel"));
    alert->reject();
    // QTRY_VERIFY keeps processing events until the view releases the alert, within Qt Test's
    // default timeout.
    QTRY_VERIFY(!m_view->removeConfirmation());
    QVERIFY(!m_view->deletingTag());
    QVERIFY(listed(*m_view).contains(QStringLiteral("travel 4")));

    QTest::mouseClick(m_view->row(QStringLiteral("news"))->findChild<QAbstractButton*>(QStringLiteral("removeTagButton")),
                      Qt::LeftButton);
    alert = m_view->removeConfirmation();
    QCOMPARE(alert->informativeText(),
             QStringLiteral("The links will stay in your library. Only this tag will be removed from 1 link."));
    // The button is found by its text, since its position in the alert's list depends on the
    // platform's button order.
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == u"Remove tag")
            button->click();
    }
    QTRY_VERIFY(!m_view->removeConfirmation());
    QVERIFY(!listed(*m_view).contains(QStringLiteral("news 1")));
    QCOMPARE(m_model->toast()->message, QStringLiteral("Tag removed from 1 link"));
    // All five links remain: removing a tag leaves the links in the library.
    QCOMPARE(m_model->library().links().size(), 5);
}

void TagsViewTest::anEmptyLibraryShowsNoTagsYet()
{
    // The view goes before the fixture is replaced, because it refers to the old fixture's model.
    m_view.reset();
    m_fixture = std::make_unique<ModelFixture>();
    Library library;
    // One link with no tags, so the screen has nothing to list.
    library.setLinks({link("https://a.example/", "Untagged", hour)});
    m_fixture->saveLibrary(library);
    m_model = &m_fixture->start();
    m_view = std::make_unique<TagsView>(*m_model);
    m_view->show();
    QVERIFY(m_view->findChild<QLabel*>(QStringLiteral("noTagsLabel"))->isVisible());
    QCOMPARE(m_view->findChild<QLabel*>(QStringLiteral("tagCountLabel"))->text(), QStringLiteral("0"));
    // The sort control stays visible even with no tags to order.
    QVERIFY(m_view->sortMenu()->isVisible());
}

QTEST_MAIN(TagsViewTest)
#include "tst_TagsView.moc"
