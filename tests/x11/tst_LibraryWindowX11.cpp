// The library window in a real window on a real X server, driven by xdotool as a user at the
// keyboard and mouse: a search typed into the field and a link opened from the list with the
// keys, a row's context menu answered from the keyboard, Escape closing an open row from the
// search field, and a mouse's sideways wheel, which never swipes a row.
#include "ModelFixture.h"
#include "XdoTool.h"

#include "librarywindow/AppRootView.h"
#include "librarywindow/LibraryListModel.h"
#include "librarywindow/LibraryListView.h"
#include "librarywindow/LibraryToolbar.h"
#include "librarywindow/LibraryView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Runs xdotool with these arguments; false when it failed.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Moves the pointer to a point of a widget and presses a button there (1 left, 3 right, 6 and
// 7 the sideways wheel).
bool clickAt(QWidget* widget, QPoint point, int button, int repeat = 1)
{
    const QPoint global = widget->mapToGlobal(point);
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())})
           && xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                       QStringLiteral("--delay"), QStringLiteral("30"), QString::number(button)});
}

class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// The library window's content in a shown, active window over a small library.
struct Window {
    explicit Window(ModelFixture& fixture)
    {
        fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        fixture.defaults->setBool(QStringLiteral("hasSeenUsageNotice"), true);
        const double now = 800000000.0;
        Library library;
        library.setLinks({
            ModelFixture::link(QStringLiteral("https://garden.example/tomatoes"),
                               QStringLiteral("Growing tomatoes on a balcony"), {QStringLiteral("garden")}, now - 3600),
            ModelFixture::link(QStringLiteral("https://travel.example/lisbon"), QStringLiteral("Three days in Lisbon"),
                               {QStringLiteral("travel")}, now - 7200),
            ModelFixture::link(QStringLiteral("https://design.example/grid"), QStringLiteral("Grid systems in design"),
                               {}, now - 90000),
        });
        fixture.saveLibrary(library);
        model = &fixture.start();
        root = new AppRootView(*model);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        window.resize(750, 680);
        window.show();
        window.activateWindow();
    }

    LibraryView& library() const { return *root->libraryView(); }
    LibraryListView& list() const { return *library().list(); }
    // The middle of a link's row, in the list's viewport.
    QPoint rowPoint(const QString& title) const
    {
        for (int row = 0; row < list().rows().rowCount(); ++row) {
            if (!list().rows().isHeading(row) && list().rows().link(row).title == title)
                return list().linkFrame(row).center().toPoint();
        }
        return {};
    }

    QWidget window;
    AppModel* model = nullptr;
    AppRootView* root = nullptr;
};

} // namespace

class LibraryWindowX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_XDOTOOL_ON_X_SERVER();
    }

    void aSearchTypedAndALinkOpenedFromTheKeyboard()
    {
        ModelFixture fixture;
        Window window(fixture);
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        OpenedUrls opened;

        window.root->focusSearch();
        QLineEdit* field = window.library().toolbar()->searchField();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("lisbon")}));
        QTRY_COMPARE(window.model->query(), QStringLiteral("lisbon"));
        QVERIFY(window.model->searchEverywhere());
        QTRY_COMPARE(window.list().rows().linkCount(), 1);
        QVERIFY(window.list().rows().isRanked());

        // Into the list with the keyboard: Tab leaves the field for the controls that follow it,
        // and on to the list; Down takes the first link and Return opens it.
        // One Tab at a time: each waits for the focus to move before the next is sent.
        for (int i = 0; i < 12 && !window.list().hasFocus(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(sendKeys(QStringLiteral("Tab")));
            QTRY_VERIFY(QApplication::focusWidget() != focused);
        }
        QTRY_VERIFY(window.list().hasFocus());
        QCOMPARE(window.model->query(), QStringLiteral("lisbon"));
        QVERIFY(sendKeys(QStringLiteral("Down")));
        QTRY_COMPARE(window.list().rows().link(window.list().currentIndex().row()).title,
                     QStringLiteral("Three days in Lisbon"));
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QTRY_COMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://travel.example/lisbon"))});
    }

    void aRowsContextMenuAnsweredFromTheKeyboard()
    {
        ModelFixture fixture;
        Window window(fixture);
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        QTRY_VERIFY(!window.rowPoint(QStringLiteral("Grid systems in design")).isNull());

        QVERIFY(clickAt(window.list().viewport(), window.rowPoint(QStringLiteral("Grid systems in design")), 3));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        const QStringList titles = [menu] {
            QStringList shown;
            for (QAction* action : menu->actions())
                shown << action->text();
            return shown;
        }();
        QCOMPARE(titles.mid(0, 2), (QStringList{QStringLiteral("Open in browser"), QStringLiteral("Copy link")}));
        QVERIFY(sendKeys(QStringLiteral("Down")));
        QVERIFY(sendKeys(QStringLiteral("Down")));
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QTRY_COMPARE(fixture.pasteboard->string().value_or(QString()), QStringLiteral("https://design.example/grid"));
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void escapeInTheSearchFieldClosesAnOpenRowAndKeepsTheSearch()
    {
        ModelFixture fixture;
        Window window(fixture);
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        QTRY_VERIFY(!window.rowPoint(QStringLiteral("Growing tomatoes on a balcony")).isNull());
        window.root->focusSearch();
        QLineEdit* field = window.library().toolbar()->searchField();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("o")}));
        QTRY_COMPARE(window.model->query(), QStringLiteral("o"));
        QTRY_VERIFY(window.list().rows().linkCount() > 0);

        // A row left open on its strip, as a half-way swipe leaves it.
        const SavedLink link = window.list().rows().link(1);
        window.list().swipes().drag(link, -100);
        window.list().swipes().release(link, false);
        QTRY_COMPARE(window.list().swipes().offset(link.id), -156.0);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        QVERIFY(sendKeys(QStringLiteral("Escape")));
        QTRY_COMPARE(window.list().swipes().offset(link.id), 0.0);
        QVERIFY(!window.model->swipedLinkID());
        QCOMPARE(window.model->query(), QStringLiteral("o"));
    }

    void theSidewaysWheelOfAMouseNeverSwipesARow()
    {
        ModelFixture fixture;
        Window window(fixture);
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        const QString title = QStringLiteral("Three days in Lisbon");
        QTRY_VERIFY(!window.rowPoint(title).isNull());
        QUuid id;
        for (const SavedLink& link : window.model->library().links()) {
            if (link.title == title)
                id = link.id;
        }
        QVERIFY(!id.isNull());

        for (int button : {6, 7}) {
            QVERIFY(clickAt(window.list().viewport(), window.rowPoint(title), button, 12));
            QTest::qWait(WheelGestureAdapter::quietGapMs * 2);
            QCOMPARE(window.list().swipes().offset(id), 0.0);
            QVERIFY(!window.model->swipedLinkID());
        }
    }
};

QTEST_MAIN(LibraryWindowX11Test)
#include "tst_LibraryWindowX11.moc"
