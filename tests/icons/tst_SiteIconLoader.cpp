// The site-icon loader against real HTTP servers on loopback addresses (127.0.0.2, .3, … stand
// for separate sites), with a clock the test moves and a disk cache in a temporary folder.
#include "LoopbackHttpServer.h"
#include "icons/IconThumbnail.h"
#include "icons/SiteIconLoader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Serializes the image into memory with Qt's image writer for the named format; the bytes become
// response bodies and data-table rows.
QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A solid image of the given size, encoded as PNG; tests tell icons apart by their dimensions
// after decoding.
QByteArray png(int width, int height, QColor color = QColor(0x2f, 0x6f, 0xd8))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return encode(image, "PNG");
}

// Reads the bytes as PNG only; anything else yields a null image, whose empty size then fails the
// size comparisons.
QImage decoded(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image;
}

LoopbackHttpServer::Response imageResponse(const QByteArray& body)
{
    return LoopbackHttpServer::Response::text(body, "image/png");
}

LoopbackHttpServer::Response html(const QByteArray& body)
{
    return LoopbackHttpServer::Response::text(body, "text/html; charset=utf-8");
}

// Status 404, so the loader gets no image from this candidate and must move on to the next one.
LoopbackHttpServer::Response notFound()
{
    return LoopbackHttpServer::Response::text("missing", "text/plain", 404);
}

// Request targets in the order the server received them; tests compare this list with the loader's
// candidate order.
QList<QByteArray> paths(const LoopbackHttpServer& server)
{
    QList<QByteArray> result;
    for (const auto& request : server.requests())
        result.append(request.target);
    return result;
}

} // namespace

// Each test function gets a fresh temporary folder, clock and set of servers from init(), so
// neither disk-cache files nor request logs carry over between tests.
class SiteIconLoaderTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init(); replacing it destroys the previous QTemporaryDir, which removes that
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The loader's clock, read through the lambda in options(); tests move it forward to cross
    // cache lifetimes without waiting.
    QDateTime m_now;
    // Each server sits on the heap, so references handed out by site() stay valid when the vector
    // grows; the vector's size also picks the next loopback address.
    std::vector<std::unique_ptr<LoopbackHttpServer>> m_servers;

    // The lambda captures this and reads m_now on each call, so a loader built once sees every
    // later clock change a test makes.
    SiteIconLoader::Options options()
    {
        SiteIconLoader::Options o;
        o.directory = m_dir->filePath(QStringLiteral("SiteIcons"));
        o.now = [this] { return m_now; };
        // Far beyond what a loopback answer takes on a busy machine: a load ends by its time
        // limits only where a test says so (limitedOptions), or where an answer is held
        // back (LoopbackHttpServer::release) for as long as a test looks.
        o.transferTimeoutMs = 600000;
        o.resourceTimeoutMs = 600000;
        return o;
    }

    // Short time limits, for the loads that are meant to run into them.
    SiteIconLoader::Options limitedOptions()
    {
        SiteIconLoader::Options o = options();
        o.transferTimeoutMs = 1500;
        o.resourceTimeoutMs = 2500;
        return o;
    }

    // A site on its own loopback address (127.0.0.2 for the first, …).
    LoopbackHttpServer& site()
    {
        auto server = std::make_unique<LoopbackHttpServer>();
        const QHostAddress address(QStringLiteral("127.0.0.%1").arg(m_servers.size() + 2));
        // A site that cannot listen leaves no test able to run, so the whole run is aborted rather
        // than only this test failed.
        if (!server->listen(address))
            qFatal("cannot listen on %s", qPrintable(address.toString()));
        m_servers.push_back(std::move(server));
        return *m_servers.back();
    }

    // Only /favicon.ico is routed, and its answer is delayed so that a load stays in flight while
    // a test makes further requests.
    LoopbackHttpServer& siteWithSlowFavicon(int delayMs)
    {
        LoopbackHttpServer& server = site();
        auto response = imageResponse(png(16, 16));
        response.delayMs = delayMs;
        server.route("/favicon.ico", response);
        return server;
    }

    // arrived tells a miss (the callback ran with no data) apart from a callback that never ran at
    // all.
    struct Answer {
        bool arrived = false;
        std::optional<QByteArray> data;
    };

    // The answer is shared with the callback, so it stays alive however late the loader calls
    // back; without a context the test object receives the call, and a separate context lets a
    // test destroy the receiver first.
    std::shared_ptr<Answer> ask(SiteIconLoader& loader, const QString& page,
                                const std::optional<QString>& hint = std::nullopt, QObject* context = nullptr)
    {
        auto answer = std::make_shared<Answer>();
        loader.image(page, hint, context ? context : this, [answer](std::optional<QByteArray> data) {
            answer->arrived = true;
            answer->data = std::move(data);
        });
        return answer;
    }

    // Spins the event loop for up to 15 s; an unanswered load aborts the run. The returned value
    // is empty for a miss.
    std::optional<QByteArray> load(SiteIconLoader& loader, const QString& page,
                                   const std::optional<QString>& hint = std::nullopt)
    {
        auto answer = ask(loader, page, hint);
        if (!QTest::qWaitFor([&] { return answer->arrived; }, 15000))
            qFatal("no answer for %s", qPrintable(page));
        return answer->data;
    }

    // Dereferences the key unchecked, so it only suits http and https pages. Any page of the same
    // origin and hint names the same file, since the key ignores path, query and fragment.
    QString cacheFile(const QString& page, const std::optional<QString>& hint = std::nullopt)
    {
        return QDir(options().directory).filePath(*SiteIconLoader::keyFor(page, hint) + QStringLiteral(".png"));
    }

    // The modification date is set after flushing, so the test controls the file's age exactly. A
    // failing QVERIFY here only leaves this helper, which is why callers check
    // currentTestFailed().
    void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        QVERIFY(file.flush()); // a later flush would move the date again
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

private Q_SLOTS:
    // Runs before every test function and every data row; the clock starts at a fixed UTC moment
    // so ages and expiry times are exact.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        m_servers.clear();
    }

    void cleanup() { m_servers.clear(); }

    void keyIsTheHashOfOriginAndExplicitIcon()
    {
        const auto key = SiteIconLoader::keyFor(QStringLiteral("https://example.com/a/b?q=1#f"), std::nullopt);
        QVERIFY(key);
        QCOMPARE(*key, QString::fromLatin1(QCryptographicHash::hash("https://example.com/|", QCryptographicHash::Sha256).toHex()));
        QCOMPARE(SiteIconLoader::keyFor(QStringLiteral("https://example.com/other"), std::nullopt), key);
        const auto withIcon = SiteIconLoader::keyFor(QStringLiteral("https://example.com/"), QStringLiteral("/i.png"));
        QCOMPARE(*withIcon, QString::fromLatin1(QCryptographicHash::hash("https://example.com/|https://example.com/i.png",
                                                                          QCryptographicHash::Sha256).toHex()));
        QVERIFY(!SiteIconLoader::keyFor(QStringLiteral("ftp://example.com/"), std::nullopt));
    }

    void invalidPageAnswersNothingWithoutNetwork()
    {
        SiteIconLoader loader(options());
        LoopbackHttpServer& server = site();
        for (const QString& page : {QStringLiteral("ftp://") + server.origin().mid(7), QStringLiteral("not a page"),
                                    QStringLiteral("http://user:pw@") + server.origin().mid(7) + QLatin1Char('/')}) {
            QVERIFY(!load(loader, page));
        }
        // Refused pages leave no memory entry and no request on the server.
        QCOMPARE(loader.memoryEntryCount(), 0);
        QVERIFY(server.requests().isEmpty());
    }

    // Each row gives the hint, the paths that serve an image, the exact requests expected and
    // whether an icon results. The order is hint, /favicon.ico, the home page, then the icons it
    // declares in document order, stopping at the first that decodes.
    void candidatesAreTriedInOrder_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("expectedRequests");
        QTest::addColumn<bool>("found");

        QTest::newRow("declared hint first") << "/brand/icon.png" << QStringList{"/brand/icon.png", "/favicon.ico"}
                                             << QStringList{"/brand/icon.png"} << true;
        QTest::newRow("favicon without hint") << QString() << QStringList{"/favicon.ico"} << QStringList{"/favicon.ico"} << true;
        QTest::newRow("hint missing, then favicon") << "/gone.png" << QStringList{"/favicon.ico"}
                                                    << QStringList{"/gone.png", "/favicon.ico"} << true;
        // /gone.png and /favicon.ico miss, the home page is read, and /page-icon.png decodes, so
        // touch.png is never requested.
        QTest::newRow("then the icons the home page declares")
            << "/gone.png" << QStringList{"/page-icon.png", "/touch.png"}
            << QStringList{"/gone.png", "/favicon.ico", "/", "/page-icon.png"} << true;
        QTest::newRow("declared icons in order until one decodes")
            << QString() << QStringList{"/touch.png"} << QStringList{"/favicon.ico", "/", "/page-icon.png", "/touch.png"} << true;
        // The hint equals the favicon path, so /favicon.ico appears once; with nothing present
        // every candidate misses and the result is empty.
        QTest::newRow("a hint that is the favicon is fetched once")
            << "/favicon.ico" << QStringList{} << QStringList{"/favicon.ico", "/", "/page-icon.png", "/touch.png"} << false;
    }

    void candidatesAreTriedInOrder()
    {
        QFETCH(QString, hint);
        QFETCH(QStringList, present);
        QFETCH(QStringList, expectedRequests);
        QFETCH(bool, found);

        LoopbackHttpServer& server = site();
        // The home page declares one absolute and one relative icon; "touch.png" resolves against
        // "/" to /touch.png, which is the form the request list expects.
        server.setHandler([present](const LoopbackHttpServer::Request& request) {
            const QString path = QString::fromUtf8(request.path());
            if (path == QLatin1String("/"))
                return html("<html><head><link rel=\"icon\" href=\"/page-icon.png\">"
                            "<link rel=\"apple-touch-icon\" href=\"touch.png\"></head></html>");
            if (present.contains(path))
                return imageResponse(png(32, 32));
            return notFound();
        });
        SiteIconLoader loader(options());
        const auto result = load(loader, server.url(QStringLiteral("/article/1")).toString(),
                                 hint.isEmpty() ? std::nullopt : std::optional<QString>(hint));
        QCOMPARE(result.has_value(), found);
        QStringList requested;
        for (const QByteArray& p : paths(server))
            requested.append(QString::fromUtf8(p));
        QCOMPARE(requested, expectedRequests);
        // Only the first request's Accept header is checked: images preferred, HTML at lower
        // weight.
        QCOMPARE(server.requests().first().header("accept"), QByteArray("image/*,text/html;q=0.5"));
        if (found) {
            QCOMPARE(decoded(*result).size(), QSize(32, 32));
            // A different page, /x, on the same origin names the same cache file as /article/1,
            // because the key uses only the origin and the hint.
            QVERIFY(QFile::exists(cacheFile(server.url(QStringLiteral("/x")).toString(),
                                            hint.isEmpty() ? std::nullopt : std::optional<QString>(hint))));
        }
    }

    void resultIsAThumbnailOfAtMost84Pixels()
    {
        LoopbackHttpServer& server = site();
        server.route("/favicon.ico", imageResponse(png(300, 150)));
        SiteIconLoader loader(options());
        const auto result = load(loader, server.url().toString());
        QVERIFY(result);
        // The longer side is scaled to 84 and the aspect kept: 300×150 scaled by 84/300 = 0.28
        // gives 84×42.
        QCOMPARE(decoded(*result).size(), QSize(84, 42));
    }

    void sameSiteRequestsShareOneLoad()
    {
        // The 200 ms delay keeps the first load running while the second page of the same origin
        // is asked for.
        LoopbackHttpServer& server = siteWithSlowFavicon(200);
        SiteIconLoader loader(options());
        auto first = ask(loader, server.url(QStringLiteral("/one")).toString());
        auto second = ask(loader, server.url(QStringLiteral("/two")).toString());
        // Checked right after both asks: the second joined the first load instead of starting its
        // own.
        QCOMPARE(loader.pendingLoads(), 1);
        QTRY_VERIFY(first->arrived && second->arrived);
        QVERIFY(first->data && first->data == second->data);
        // One favicon request and one memory entry serve both pages, and both receive the same
        // bytes.
        QCOMPARE(server.requestsFor("/favicon.ico").size(), 1);
        QCOMPARE(loader.memoryEntryCount(), 1);
    }

    void missIsRememberedForOneHour()
    {
        LoopbackHttpServer& server = site();
        // /favicon.ico is not routed, so the loader falls back to the home page, which declares no
        // icon.
        server.route("/", html("<html><head><title>No icon</title></head></html>"));
        SiteIconLoader loader(options());
        const QString page = server.url().toString();
        QVERIFY(!load(loader, page));
        QCOMPARE(paths(server), (QList<QByteArray>{"/favicon.ico", "/"}));
        // A miss is kept in memory only; nothing is written to disk.
        QVERIFY(!QFile::exists(cacheFile(page)));

        // 3599 s after the miss it still counts: the answer comes without any request, so the
        // count stays at 2.
        m_now = m_now.addSecs(3599);
        QVERIFY(!load(loader, page));
        QCOMPARE(server.requests().size(), 2);

        // At exactly 3600 s the miss has expired and both candidates are fetched again, bringing
        // the count to 4.
        m_now = m_now.addSecs(1);
        QVERIFY(!load(loader, page));
        QCOMPARE(server.requests().size(), 4);
    }

    void hitIsRememberedForSevenDays()
    {
        LoopbackHttpServer& server = site();
        server.route("/favicon.ico", imageResponse(png(16, 16)));
        SiteIconLoader loader(options());
        const QString page = server.url().toString();
        QVERIFY(load(loader, page));
        // With the disk file removed, any answer that comes without a request must come from
        // memory.
        QFile::remove(cacheFile(page));
        // 604799 s is seven days (604800 s) less one second: still served from memory.
        m_now = m_now.addSecs(604799);
        QVERIFY(load(loader, page));
        QCOMPARE(server.requests().size(), 1);
        // At exactly seven days the memory entry has expired, and with no disk file the favicon is
        // fetched again.
        m_now = m_now.addSecs(1);
        QVERIFY(load(loader, page));
        QCOMPARE(server.requests().size(), 2);
    }

    void diskCacheEdges_data()
    {
        // Rows set the file's age before the clock (negative means a date in the future), its
        // size, and whether the loader serves it without fetching.
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("used");
        QTest::newRow("one second short of seven days") << qint64(604799) << 100 << true;
        // A file exactly seven days old is already too old; one dated in the future still counts
        // as fresh.
        QTest::newRow("exactly seven days") << qint64(604800) << 100 << false;
        QTest::newRow("dated in the future") << qint64(-3600) << 100 << true;
        // 1 MiB is 1048576 bytes: a file of exactly that size is served, one byte more is ignored.
        QTest::newRow("exactly 1 MiB") << qint64(10) << 1048576 << true;
        QTest::newRow("one byte over 1 MiB") << qint64(10) << 1048577 << false;
    }

    void diskCacheEdges()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(int, size);
        QFETCH(bool, used);
        LoopbackHttpServer& server = site();
        const QByteArray fresh = png(20, 20, Qt::red);
        server.route("/favicon.ico", imageResponse(fresh));
        const QString page = server.url().toString();
        // A 10×10 PNG padded with zero bytes to the row's size; since the result is compared byte
        // for byte, a served file must come back unchanged rather than re-encoded.
        QByteArray stored = png(10, 10);
        stored.append(QByteArray(size - stored.size(), '\0'));
        writeFile(cacheFile(page), stored, m_now.addSecs(-ageSeconds));
        // writeFile's QVERIFY only leaves the helper, so the test stops here itself once the file
        // could not be written.
        if (QTest::currentTestFailed())
            return;

        SiteIconLoader loader(options());
        const auto result = load(loader, page);
        QVERIFY(result);
        if (used) {
            QCOMPARE(*result, stored);
            QVERIFY(server.requests().isEmpty());
        } else {
            // An ignored file is replaced by the site's 20×20 favicon, fetched with exactly one
            // request.
            QCOMPARE(decoded(*result).size(), QSize(20, 20));
            QCOMPARE(server.requests().size(), 1);
        }
    }

    // No server exists for cache.example, so every answer has to come from disk files written in
    // advance, each dated now and therefore fresh.
    void memoryCacheIsEmptiedWhenFull()
    {
        SiteIconLoader loader(options());
        const QString page = QStringLiteral("https://cache.example/");
        const QByteArray icon = png(8, 8);
        // Writes one file more than the memory limit; each hint /iN.png yields its own key and so
        // its own file.
        for (int i = 0; i <= SiteIconLoader::memoryCacheLimit; ++i)
            writeFile(cacheFile(page, QStringLiteral("/i%1.png").arg(i)), icon, m_now);
        QList<std::shared_ptr<Answer>> answers;
        for (int i = 0; i < SiteIconLoader::memoryCacheLimit; ++i)
            answers.append(ask(loader, page, QStringLiteral("/i%1.png").arg(i)));
        QTRY_VERIFY(std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a->arrived && a->data; }));
        // After exactly the limit's worth of loads, memory holds 256 entries, one per hint.
        QCOMPARE(loader.memoryEntryCount(), 256);
        // Loading one entry beyond the limit empties the memory cache, which then holds only the
        // new entry.
        QVERIFY(load(loader, page, QStringLiteral("/i256.png")));
        QCOMPARE(loader.memoryEntryCount(), 1);
    }

    void atMostSixLoadsAtOnceServedInArrivalOrder()
    {
        QList<int> order;
        QList<LoopbackHttpServer*> sites;
        // Eight sites; the first six hold their favicon answer until released, so six loads stay
        // busy.
        for (int i = 0; i < 8; ++i) {
            LoopbackHttpServer& server = site();
            auto response = imageResponse(png(16, 16));
            response.held = i < 6; // the first six stay in flight until released
            server.route("/favicon.ico", response);
            connect(&server, &LoopbackHttpServer::requestReceived, this, [&order, i] { order.append(i); });
            sites.append(&server);
        }
        SiteIconLoader loader(options());
        QList<std::shared_ptr<Answer>> answers;
        for (LoopbackHttpServer* server : sites)
            answers.append(ask(loader, server->url().toString()));
        // Six requests arrive, one per held site; the count of six active and two waiting shows a
        // limit of six loads at once that spans all sites.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 6, 30000);
        QCOMPARE(loader.activeLoads(), 6);
        QCOMPARE(loader.waitingLoads(), 2);
        // Gives the event loop time in which a waiting load could start; none may while all six
        // slots are busy.
        QTest::qWait(50);
        QCOMPARE(order.size(), 6); // the last two wait for a slot
        // The first load ends: its slot goes to the earliest waiter, whose answer comes at once,
        // and then to the other.
        QCOMPARE(sites[0]->release(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(answers[0]->arrived, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 8, 30000);
        // Freed slots go to the waiting loads in the order they were asked for: site 6 before site
        // 7.
        QCOMPARE(order.mid(6), (QList<int>{6, 7})); // the earliest waiter first
        QTRY_VERIFY_WITH_TIMEOUT(answers[6]->arrived && answers[7]->arrived, 30000);
        // Sites 6 and 7 answer at once, leaving the five still-held loads of sites 1 to 5 active.
        QTRY_COMPARE_WITH_TIMEOUT(loader.activeLoads(), 5, 30000);
        QCOMPARE(loader.waitingLoads(), 0);
        // Each release hands over exactly one held answer.
        for (int i = 1; i < 6; ++i)
            QCOMPARE(sites[i]->release(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a->arrived && a->data; }), 30000);
        QCOMPARE(loader.activeLoads(), 0);
        QCOMPARE(loader.waitingLoads(), 0);
    }

    void atMostTwoConnectionsPerHost()
    {
        LoopbackHttpServer& server = site();
        auto response = imageResponse(png(16, 16));
        response.held = true;
        // The handler captures the response by reference, so changing held below alters every
        // answer that follows.
        server.setHandler([&response](const LoopbackHttpServer::Request&) { return response; });
        SiteIconLoader loader(options());
        QList<std::shared_ptr<Answer>> answers;
        for (int i = 0; i < 5; ++i)
            answers.append(ask(loader, server.url().toString(), QStringLiteral("/icon-%1.png").arg(i)));
        QVERIFY(server.waitForRequests(2, 30000));
        QTest::qWait(150);
        // All five loads are active yet only two requests reached the server: the remaining three
        // wait for one of the two connections to this host, not for a load slot.
        QCOMPARE(server.requests().size(), 2); // both connections busy: the rest wait
        QCOMPARE(loader.activeLoads(), 5);
        // From here on the site answers at once.
        response.held = false;
        QCOMPARE(server.release(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a->arrived; }), 30000);
        QCOMPARE(server.requests().size(), 5);
        // The server never saw more than two connections from the loader open at the same time.
        QVERIFY(server.maxOpenConnections() <= 2);
    }

    void iconBodyLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<bool>("accepted");
        // The limit is 1 MiB (1048576 bytes), whether the size is announced in the headers or only
        // known by counting the body.
        QTest::newRow("exactly 1 MiB") << 1048576 << true << true;
        QTest::newRow("one byte more") << 1048577 << true << false;
        QTest::newRow("exactly 1 MiB, no length announced") << 1048576 << false << true;
        QTest::newRow("one byte more, no length announced") << 1048577 << false << false;
    }

    void iconBodyLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, announceLength);
        QFETCH(bool, accepted);
        LoopbackHttpServer& server = site();
        QByteArray body = png(24, 24);
        // The image decodes the same with the padding, so only the body's size decides acceptance.
        body.append(QByteArray(size - body.size(), '\0')); // trailing bytes after the image's end
        auto response = imageResponse(body);
        response.omitContentLength = !announceLength;
        server.route("/icon.png", response);
        SiteIconLoader loader(options());
        const auto result = load(loader, server.url().toString(), QStringLiteral("/icon.png"));
        QCOMPARE(result.has_value(), accepted);
        // The body was requested in every row, so a refusal comes from its size. Neither
        // /favicon.ico nor the home page is routed, so nothing else can supply an icon.
        QVERIFY(!server.requestsFor("/icon.png").isEmpty());
    }

    // 256 KiB is 262144 bytes. Each row decides whether the home page's icon declaration is found
    // and therefore /declared.png fetched.
    void homePageIsReadFromItsFirst256KiB_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("found");
        const QByteArray head = "<html><head><link rel=\"icon\" href=\"/declared.png\"></head><body>";
        QByteArray ascii = head;
        ascii.append(QByteArray(300 * 1024 - ascii.size(), 'a'));
        QTest::newRow("300 KiB, ASCII") << ascii << true;
        // "é" is two bytes; the cut at 262144 falls between them.
        QByteArray split = head;
        // 'a' fills up to byte 262143, so the first é begins at offset 262143 and the cut at
        // 262144 keeps only its lead byte 0xC3; that incomplete tail must be dropped instead of
        // making the whole page invalid.
        split.append(QByteArray(262143 - split.size(), 'a'));
        while (split.size() < 300 * 1024)
            split.append("\xc3\xa9");
        QTest::newRow("cut inside a character") << split << true;
        // 0xE9 alone is not valid UTF-8, so the whole page is refused even though its declaration
        // comes first.
        QByteArray latin1 = head + "caf\xe9 </body></html>";
        QTest::newRow("not UTF-8") << latin1 << false;
        // The declaration starts at byte 276480 (270 × 1024), beyond the 262144 bytes that are
        // read.
        QByteArray lateIcon(270 * 1024, 'a');
        lateIcon.append("<link rel=\"icon\" href=\"/declared.png\">");
        QTest::newRow("declaration after the cut") << lateIcon << false;
    }

    void homePageIsReadFromItsFirst256KiB()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, found);
        LoopbackHttpServer& server = site();
        server.route("/", html(page));
        server.route("/declared.png", imageResponse(png(16, 16)));
        SiteIconLoader loader(options());
        QCOMPARE(load(loader, server.url().toString()).has_value(), found);
        // /favicon.ico is unrouted, so the declared icon is the only source and is requested only
        // when the declaration was found.
        QCOMPARE(server.requestsFor("/declared.png").size(), found ? 1 : 0);
    }

    void redirectsAreChecked_data()
    {
        QTest::addColumn<QString>("target"); // %1 is the other site's host and port
        QTest::addColumn<bool>("found");
        QTest::newRow("to another site") << "http://%1/real.png" << true;
        QTest::newRow("relative") << "/real-here.png" << true;
        QTest::newRow("with a user name and password") << "http://user:secret@%1/real.png" << false;
        QTest::newRow("to another scheme") << "ftp://%1/real.png" << false;
    }

    void redirectsAreChecked()
    {
        QFETCH(QString, target);
        QFETCH(bool, found);
        LoopbackHttpServer& first = site();
        LoopbackHttpServer& other = site();
        other.route("/real.png", imageResponse(png(16, 16)));
        first.route("/real-here.png", imageResponse(png(16, 16)));
        // The host and port of the second site, filled into %1 of the row's target.
        const QString otherHost = other.origin().mid(QStringLiteral("http://").size());
        const QString location = target.contains(QLatin1String("%1")) ? target.arg(otherHost) : target;
        // /icon.png on the first site redirects to the row's location; the home page declares
        // nothing, so only the redirect can supply the icon.
        first.route("/icon.png", LoopbackHttpServer::Response::redirect(location.toUtf8()));
        first.route("/", html("<html></html>"));
        SiteIconLoader loader(options());
        QCOMPARE(load(loader, first.url().toString(), QStringLiteral("/icon.png")).has_value(), found);
        // A refused redirect is never followed: the other site receives no request at all.
        if (!found)
            QVERIFY(other.requests().isEmpty());
    }

    // http → https → www, as most sites answer: every hop is followed and checked, and the
    // icon at the end is asked for once.
    void redirectChainsAreFollowed_data()
    {
        QTest::addColumn<QStringList>("hops"); // the Location of each redirect; %1 is the other site
        QTest::addColumn<bool>("found");
        QTest::newRow("two hops to another site")
            << QStringList{"http://%1/hop", "/real.png"} << true;
        QTest::newRow("three hops, one relative")
            << QStringList{"http://%1/hop", "http://%1/hop2", "real.png"} << true;
        QTest::newRow("a later hop with a password")
            << QStringList{"http://%1/hop", "http://user:secret@%1/real.png"} << false;
        QTest::newRow("a later hop to another scheme")
            << QStringList{"http://%1/hop", "ftp://%1/real.png"} << false;
    }

    void redirectChainsAreFollowed()
    {
        QFETCH(QStringList, hops);
        QFETCH(bool, found);
        LoopbackHttpServer& first = site();
        LoopbackHttpServer& other = site();
        const QString otherHost = other.origin().mid(QStringLiteral("http://").size());
        // The first hop is answered by /icon.png on the first site, each later hop by the path on
        // the other site that the previous hop pointed to.
        const QList<QByteArray> from{"/icon.png", "/hop", "/hop2"};
        for (int i = 0; i < hops.size(); ++i) {
            LoopbackHttpServer& server = i == 0 ? first : other;
            // A relative hop resolves against the URL that redirected: "real.png" answered at
            // /hop2 becomes /real.png on the other site.
            const QString hop = hops.at(i).contains(QLatin1String("%1")) ? hops.at(i).arg(otherHost) : hops.at(i);
            server.route(from.at(i), LoopbackHttpServer::Response::redirect(hop.toUtf8()));
        }
        other.route("/real.png", imageResponse(png(16, 16)));
        first.route("/", html("<html></html>"));
        other.route("/", html("<html></html>"));
        SiteIconLoader loader(options());
        QCOMPARE(load(loader, first.url().toString(), QStringLiteral("/icon.png")).has_value(), found);
        // The final icon is requested once when the chain is accepted, and never when a later hop
        // is refused.
        QCOMPARE(other.requestsFor("/real.png").size(), found ? 1 : 0);
        // In every row the chain reached the second site, so a refusal happens at a later hop, not
        // the first.
        QCOMPARE(other.requestsFor("/hop").size(), 1);
    }

    // Each slow body would go on for hours: the next candidate's answer shows that the limit
    // named in the row ended it.
    void slowBodiesEndTheCandidate_data()
    {
        QTest::addColumn<bool>("held");    // no answer at all until the test ends
        QTest::addColumn<int>("bodySize"); // 0: a small image
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<int>("chunkDelayMs");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("refused"); // refused at once for its size, so its connection closes
        // Held for good: only the row's named time limit can end this candidate.
        QTest::newRow("no answer within the transfer timeout") << true << 0 << 0 << 0 << true << false;
        // 16 bytes every 200 ms: data keeps coming, never enough for the size limit.
        QTest::newRow("trickle past the overall limit") << false << 1048576 << 16 << 200 << false << false;
        // 2 MiB announced in the headers exceeds the 1 MiB limit before any body arrives.
        QTest::newRow("announced too long while trickling") << false << 2 * 1048576 << 16 << 200 << true << true;
    }

    void slowBodiesEndTheCandidate()
    {
        QFETCH(bool, held);
        QFETCH(int, bodySize);
        QFETCH(int, chunkBytes);
        QFETCH(int, chunkDelayMs);
        QFETCH(bool, withLength);
        QFETCH(bool, refused);
        LoopbackHttpServer& server = site();
        QByteArray body = png(16, 16);
        // A zero body size keeps the plain 16×16 PNG.
        if (bodySize > body.size())
            body.append(QByteArray(bodySize - body.size(), '\0'));
        auto slow = imageResponse(body);
        slow.held = held;
        slow.chunkBytes = chunkBytes;
        slow.chunkDelayMs = chunkDelayMs;
        slow.omitContentLength = !withLength;
        server.route("/slow.png", slow);
        server.route("/favicon.ico", imageResponse(png(12, 12)));
        // The short time limits, so the slow candidate ends within seconds and the loader goes on
        // to /favicon.ico.
        SiteIconLoader loader(limitedOptions());
        const auto result = load(loader, server.url().toString(), QStringLiteral("/slow.png"));
        QVERIFY(result);
        QCOMPARE(decoded(*result).size(), QSize(12, 12)); // the next candidate answered
        // A candidate that ran into a limit is not retried.
        QCOMPARE(server.requestsFor("/slow.png").size(), 1);
        // The refused body's connection is closed, not read to its end.
        if (refused)
            QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() <= 1, 30000);
    }

    void unsafeImagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("png") << png(64, 64) << true;
        QTest::newRow("ico") << encode(QImage(32, 32, QImage::Format_ARGB32), "ICO") << true;
        QTest::newRow("jpeg") << encode(QImage(100, 50, QImage::Format_RGB32), "JPEG") << true;
        // A width of 5000 is refused and 4096 accepted, so the loader's limit lies between the
        // two; the check reads the declared size, not the pixels.
        QTest::newRow("declares 5000 pixels wide") << png(5000, 2) << false;
        QTest::newRow("declares 4096 wide") << png(4096, 3) << true;
        // SVG is refused even though Qt may be able to render it.
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                           "<rect width=\"16\" height=\"16\"/></svg>")
                             << false;
        QTest::newRow("not an image") << QByteArray("hello") << false;
    }

    void unsafeImagesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        // Calls the thumbnail code directly, without network or loader, with the loader's own
        // limit on the source's side length.
        const auto thumbnail = IconThumbnail::pngThumbnail(body, 84, SiteIconLoader::maxSourceSide);
        QCOMPARE(thumbnail.has_value(), accepted);
        if (thumbnail) {
            const QImage image = decoded(*thumbnail);
            QVERIFY(!image.isNull());
            // Every accepted image comes back as a PNG whose longer side is at most 84.
            QVERIFY(qMax(image.width(), image.height()) <= 84);
        }
    }

    void incompleteUtf8TailIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete") << QByteArray("ab\xc3\xa9") << QByteArray("ab\xc3\xa9") << true;
        // Only an incomplete sequence at the very end is dropped: a lead byte missing one or more
        // of its continuation bytes.
        QTest::newRow("two-byte lead alone") << QByteArray("ab\xc3") << QByteArray("ab") << true;
        QTest::newRow("three-byte, one missing") << QByteArray("a\xe2\x82") << QByteArray("a") << true;
        QTest::newRow("four-byte, one missing") << QByteArray("a\xf0\x9f\x98") << QByteArray("a") << true;
        QTest::newRow("four-byte complete") << QByteArray("a\xf0\x9f\x98\x80") << QByteArray("a\xf0\x9f\x98\x80") << true;
        // 0x80 is a continuation byte with no lead before it, not an incomplete tail, so it stays
        // and the text remains invalid.
        QTest::newRow("stray continuation stays invalid") << QByteArray("a\x80") << QByteArray("a\x80") << false;
        // Dropping the trailing 0xC3 does not repair the invalid 0xE9 before 't'.
        QTest::newRow("invalid earlier stays invalid") << QByteArray("\xe9t\xc3") << QByteArray("\xe9t") << false;
    }

    void incompleteUtf8TailIsDropped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(IconThumbnail::withoutIncompleteUtf8Tail(bytes), expected);
        QFETCH(bool, valid);
        // Validity is checked on the trimmed bytes, so a cut tail alone never makes the text
        // invalid.
        QCOMPARE(IconThumbnail::strictUtf8(IconThumbnail::withoutIncompleteUtf8Tail(bytes)).has_value(), valid);
    }

    void diskCacheIsPrunedTo256()
    {
        const QString folder = options().directory;
        QVERIFY(QDir().mkpath(folder));
        // 300 one-byte files, the oldest 100000 s back and each 10 s newer than the one before, so
        // file number and age order agree.
        for (int i = 0; i < 300; ++i)
            writeFile(QDir(folder).filePath(QStringLiteral("old-%1.png").arg(i, 3, 10, QLatin1Char('0'))), "x",
                      m_now.addSecs(-100000 + i * 10));
        // A link named "broken" that points to a file that does not exist.
        QVERIFY(QFile::link(QDir(folder).filePath(QStringLiteral("nowhere")), QDir(folder).filePath(QStringLiteral("broken"))));
        LoopbackHttpServer& server = site();
        server.route("/favicon.ico", imageResponse(png(16, 16)));
        SiteIconLoader loader(options());
        const QString page = server.url().toString();
        QVERIFY(load(loader, page));

        // Hidden and System are included so that the broken link would still be listed if it were
        // left behind.
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The oldest entries are removed until 256 remain, counting the newly written icon; at
        // least old-000 to old-043 go, and the check accepts either old-044 or old-045 as the
        // oldest survivor.
        QCOMPARE(left.size(), 256);
        QVERIFY(!left.contains(QStringLiteral("broken")));
        QVERIFY(!left.contains(QStringLiteral("old-000.png")));
        QVERIFY(!left.contains(QStringLiteral("old-043.png")));
        QVERIFY(left.contains(QStringLiteral("old-045.png")) || left.contains(QStringLiteral("old-044.png")));
        QVERIFY(left.contains(QFileInfo(cacheFile(page)).fileName()));
    }

    void goneReceiverGetsNothingButTheResultIsCached()
    {
        // The 100 ms delay lets the receiver be destroyed before the answer arrives.
        LoopbackHttpServer& server = siteWithSlowFavicon(100);
        SiteIconLoader loader(options());
        auto receiver = std::make_unique<QObject>();
        auto answer = ask(loader, server.url().toString(), std::nullopt, receiver.get());
        receiver.reset();
        QSignalSpy finished(&loader, &SiteIconLoader::loadFinished);
        // Waits for the loader's own signal, since the destroyed receiver cannot report anything.
        QVERIFY(finished.wait(30000));
        // Gives any delivery still queued time to run before checking that none reached the
        // callback.
        QTest::qWait(20);
        QVERIFY(!answer->arrived);
        QCOMPARE(loader.memoryEntryCount(), 1);
        // The result was still kept in memory, so the second load needs no new request.
        QVERIFY(load(loader, server.url().toString()));
        QCOMPARE(server.requests().size(), 1);
    }
};

// Runs the tests on a QCoreApplication event loop; QImage and the network work without a GUI
// application.
QTEST_GUILESS_MAIN(SiteIconLoaderTest)
#include "tst_SiteIconLoader.moc"
