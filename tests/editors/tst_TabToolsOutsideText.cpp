// Outside text (tab titles, addresses, websites, link titles, notes) shows exactly as written in
// every tab-tool view: markup is never interpreted. Each view is drawn onto a device that records
// every run of text painted, so labels and the rows the lists paint themselves are both checked.
#include "TabToolsFixture.h"
#include "editors/EmailShareView.h"
#include "editors/TabCleanupReviewView.h"
#include "editors/TabSearchView.h"
#include "editors/TabSelectionView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QtTest>

namespace {

// The string mixes a tag pair, a bare ampersand and an image tag. A markup reading would drop the
// tags and could merge the entity, so the literal string appears in a painted run only when it is
// drawn as plain text.
const QString hostile = QStringLiteral("<b>x</b> & <img src=x>");

// A paint engine that keeps the text of every text item drawn and ignores everything else.
class TextRecordingEngine : public QPaintEngine {
public:
    // Declaring every feature lets QPainter hand drawing straight to this engine instead of
    // emulating operations it lacks.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // begin and end report success so the render goes ahead. Every non-text drawing call is
    // dropped.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    // One entry per text item drawn, so a row painted in several pieces yields several runs.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_size(size) {}

    // paintEngine() is const yet returns a mutable engine, which is why m_engine is declared
    // mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QStringList& texts() const { return m_engine.texts; }

protected:
    // Reports a 96 dpi device of the given pixel size. Millimetres are pixels / 96 × 25.4, i.e. ×
    // 254 / 960. For example, 400 px gives 101600 / 960 = 105 mm after integer division.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is 1 times Qt's scale factor, matching the unscaled ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        // Any metric not listed reports 0.
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecordingEngine m_engine;
};

// Every run of text the widget and its children paint.
QStringList paintedTexts(QWidget* widget)
{
    // Pending events are processed first, so layouts and deferred updates settle before the widget
    // is painted.
    QCoreApplication::processEvents();
    TextRecorder recorder(widget->size());
    // render() paints the widget and all its children, including list rows drawn by delegates,
    // into the recorder.
    widget->render(&recorder);
    return recorder.texts();
}

// True when some painted run holds `expected` as written.
bool showsAsWritten(const QStringList& painted, const QString& expected)
{
    // Uses contains, so a run that embeds the string inside longer text still counts.
    return std::any_of(painted.begin(), painted.end(),
                       [&](const QString& run) { return run.contains(expected); });
}

} // namespace

using namespace TabTools;

class TabToolsOutsideText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The recorder itself: a label that interprets markup would paint "x & " without the tags.
    void theRecorderTellsMarkupFromPlainText()
    {
        // The rich label must not yield the literal string and the plain one must. This proves the
        // recorder can tell the two apart before the views are checked.
        QLabel rich(hostile);
        rich.setTextFormat(Qt::RichText);
        rich.resize(400, 40);
        QVERIFY(!showsAsWritten(paintedTexts(&rich), hostile));
        QLabel plain(hostile);
        plain.setTextFormat(Qt::PlainText);
        plain.resize(400, 40);
        QVERIFY(showsAsWritten(paintedTexts(&plain), hostile));
    }

    void tabSearchShowsTitlesAddressesAndMessagesAsWritten()
    {
        ModelFixture fixture;
        // Both the tab's title and its address carry the string, so either one may supply the
        // matching run.
        const QString url = QStringLiteral("https://h.example/?q=") + hostile;
        fixture.writeDesktop(desktop({TestDesktop::window(11, {tab(url, hostile)})}, {}));
        AppModel& model = fixture.start();
        TabSearchView view(model);
        // The view is shown so its layout gets real sizes before it is painted.
        view.show();
        QVERIFY(refreshTabSearch(model));
        const QStringList painted = paintedTexts(&view);
        // On failure, the message lists every painted run separated by "|".
        QVERIFY2(showsAsWritten(painted, hostile), qPrintable(painted.join(QLatin1Char('|'))));
        QCOMPARE(model.tabSearch().tabs().size(), 1);
        // The website and browser name must be painted together as one run of the form "<domain> ·
        // Safari".
        QVERIFY(showsAsWritten(painted,
                               model.tabSearch().tabs()[0].domain() + QStringLiteral(" · Safari")));
    }

    void tabSelectionShowsTitlesAndWebsitesAsWritten()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // A link whose address has no host shows its address as its website.
        const TabSelectionDraft draft(
            {ModelFixture::link(QStringLiteral("https://a.example/"), hostile),
             ModelFixture::link(hostile, QStringLiteral("Plain title"))});
        model.setTabSelection(draft);
        TabSelectionView view(model, draft.id);
        view.show();
        const QStringList painted = paintedTexts(&view);
        QVERIFY2(showsAsWritten(painted, hostile), qPrintable(painted.join(QLatin1Char('|'))));
        // Exactly two runs equal the string: the first link's title and the second link's address
        // shown as its website. Equality means runs holding extra text are not counted.
        QCOMPARE(std::count_if(painted.begin(), painted.end(),
                               [](const QString& run) { return run == hostile; }),
                 2);
    }

    void cleanupReviewShowsTitlesAddressesAndWebsitesAsWritten()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // The tab is built by hand so its title and address both carry the string.
        BrowserTabSnapshot tab;
        tab.browserID = chrome;
        tab.browserName = QStringLiteral("Chrome");
        tab.windowID = QStringLiteral("7");
        tab.tabID = QStringLiteral("8");
        tab.index = 1;
        tab.title = hostile;
        tab.url = QStringLiteral("https://h.example/?q=") + hostile;
        const TabCleanupDraft review({tab});
        model.setCleanupReview(review);
        TabCleanupReviewView sheet(model, review.id);
        sheet.show();
        const QStringList painted = paintedTexts(&sheet);
        QVERIFY2(showsAsWritten(painted, hostile), qPrintable(painted.join(QLatin1Char('|'))));
        QVERIFY(
            showsAsWritten(painted, QStringLiteral("Chrome · https://h.example/?q=") + hostile));
    }

    void emailShareShowsTitleAddressAndNoteAsWritten()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        SavedLink link(QStringLiteral("https://h.example/?q=") + hostile, hostile, QStringLiteral("Safari"),
                       QStringLiteral("Inbox"), 800000000.0);
        link.note = hostile;
        EmailShareView sheet(model, link);
        sheet.show();
        // The box is checked after the sheet is shown, so the note is on screen when painting.
        sheet.findChild<QCheckBox*>(QStringLiteral("includeNoteCheckBox"))->setChecked(true);
        const QStringList painted = paintedTexts(&sheet);
        // The subject field, the address and the note.
        QCOMPARE(std::count_if(painted.begin(), painted.end(), [](const QString& run) { return run.contains(hostile); }),
                 3);
        QVERIFY(showsAsWritten(painted, QStringLiteral("https://h.example/?q=") + hostile));
        // The body is compared character for character: the string twice (the title and the note,
        // both set to it), then the address on its own line. So the body keeps the text unescaped
        // as well.
        QCOMPARE(sheet.body(), hostile + QStringLiteral("\n\n") + hostile + QStringLiteral("\nhttps://h.example/?q=") + hostile);
    }
};

QTEST_MAIN(TabToolsOutsideText)
#include "tst_TabToolsOutsideText.moc"
