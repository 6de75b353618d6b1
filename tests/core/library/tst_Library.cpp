#include <QTest>

#include "library/Library.h"

namespace {

SavedLink makeLink(const QString& url, const QString& title = "Title",
               const QString& collection = "Inbox")
{
    return SavedLink(url, title, "Safari", collection, 100);
}

QStringList urls(const Library& library)
{
    QStringList result;
    for (const SavedLink& l : library.links())
        result.append(l.url);
    return result;
}

} // namespace

class LibraryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyLibrary()
    {
        const Library library;
        QCOMPARE(library.version, 1);
        QVERIFY(library.links().isEmpty());
        QCOMPARE(library.collections, (QStringList{"Inbox", "Inspiration", "Read later"}));
    }

    void validatedURL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("plain") << "https://example.com/a?b#c" << "https://example.com/a?b#c";
        QTest::newRow("surrounding blanks and line breaks")
            << " \n\thttps://example.com/x \r\n" << "https://example.com/x";
        QTest::newRow("upper-case scheme and host kept") << "HTTP://EXAMPLE.com"
                                                         << "HTTP://EXAMPLE.com";
        QTest::newRow("file") << "file:///etc/hosts" << "";
        QTest::newRow("mail") << "mailto:me@example.com" << "";
        QTest::newRow("ftp") << "ftp://example.com/file" << "";
        QTest::newRow("user name") << "https://user@example.com/" << "";
        QTest::newRow("user and password") << "https://user:secret@example.com/" << "";
        QTest::newRow("empty user information") << "https://@example.com/" << "";
        QTest::newRow("empty host") << "https:///path" << "";
        QTest::newRow("no authority") << "https:example.com" << "";
        QTest::newRow("not a url") << "hello world" << "";
        QTest::newRow("no scheme") << "example.com/page" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("inner space is encoded") << "https://example.com/a b"
                                                << "https://example.com/a%20b";
        QTest::newRow("bad port") << "https://example.com:port/" << "";
    }
    void validatedURL()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<WebAddress> address = Library::validatedURL(text);
        if (expected.isEmpty()) {
            QVERIFY(!address);
        } else {
            QVERIFY(address);
            QCOMPARE(address->text(), expected);
        }
    }

    void identity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("scheme and host case") << "HTTPS://Example.COM/Path" << "https://example.com/Path" << true;
        QTest::newRow("lone slash") << "https://example.com/" << "https://example.com" << true;
        QTest::newRow("path case") << "https://example.com/Path" << "https://example.com/path" << false;
        QTest::newRow("default port") << "https://example.com:443/" << "https://example.com/" << false;
        QTest::newRow("trailing slash on a longer path") << "https://example.com/a/" << "https://example.com/a" << false;
        QTest::newRow("query") << "https://example.com/?" << "https://example.com/" << false;
        QTest::newRow("fragment") << "https://example.com/#top" << "https://example.com/" << false;
        QTest::newRow("www") << "https://www.example.com/" << "https://example.com/" << false;
        QTest::newRow("scheme") << "http://example.com/" << "https://example.com/" << false;
        QTest::newRow("user information case kept") << "https://User@example.com" << "https://user@example.com" << false;
    }
    void identity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(Library::identity(a) == Library::identity(b), same);
    }

    void identityKeys()
    {
        QCOMPARE(Library::identity("HTTPS://Example.COM/"), "https://example.com");
        QCOMPARE(Library::identity("HTTPS://User@Example.COM:8080/A?Q#F"), "https://User@example.com:8080/A?Q#F");
        QCOMPARE(Library::identity("not a url at all"), "not a url at all");
        QCOMPARE(Library::identity(" https://example.com"), " https://example.com");
    }

    void insertOrderAndCount()
    {
        Library library;
        QCOMPARE(library.insert({makeLink("https://old.example")}), 1);
        QCOMPARE(library.insert({makeLink("https://a.example/"), makeLink("https://b.example/x"),
                                 makeLink("https://c.example/y")}),
                 3);
        QCOMPARE(urls(library), (QStringList{"https://a.example/", "https://b.example/x",
                                             "https://c.example/y", "https://old.example"}));
    }

    void insertSkipsInvalidAndDuplicates()
    {
        Library library;
        library.insert({makeLink("https://example.com/")});
        const Library before = library;
        QCOMPARE(library.insert({}), 0);
        QCOMPARE(library.insert({makeLink("ftp://x.example"), makeLink("HTTPS://EXAMPLE.COM"),
                                 makeLink("nope", "t", "New collection")}),
                 0);
        QCOMPARE(library, before); // a skipped link adds no collection either
        // Two links of one identity in a batch: only the first is kept.
        QCOMPARE(library.insert({makeLink("https://n.example/a", "first"),
                                 makeLink("https://N.example/a", "second")}),
                 1);
        QCOMPARE(library.links().front().title, "first");
    }

    void insertStoresValidatedTextAndFillsBlankTitles()
    {
        Library library;
        SavedLink given = makeLink("  https://www.news.example/story  ", " \n ", "Reading");
        given.tags = {" #a ", "A"}; // not normalised here
        given.note = "kept";
        QCOMPARE(library.insert({given}), 1);
        const SavedLink& stored = library.links().front();
        QCOMPARE(stored.url, "https://www.news.example/story");
        QCOMPARE(stored.title, "news.example");
        QCOMPARE(stored.tags, given.tags);
        QCOMPARE(stored.id, given.id);
        QCOMPARE(stored.note, "kept");
        QCOMPARE(library.collections,
                 (QStringList{"Inbox", "Inspiration", "Read later", "Reading"}));
        library.insert({makeLink("https://two.example", "t", "Reading")});
        QCOMPARE(library.collections.count("Reading"), 1);
        // A title that is not blank stays untrimmed.
        library.insert({makeLink("https://three.example", " Spaced ")});
        QCOMPARE(library.links().front().title, " Spaced ");
    }

    void insertSeesChangesMadeThroughMutableLinks()
    {
        Library library;
        library.insert({makeLink("https://a.example/1"), makeLink("https://a.example/2")});
        // Change a stored address directly: the old address becomes free, the new one taken.
        library.mutableLinks()[0].url = "https://a.example/3";
        QCOMPARE(library.insert({makeLink("https://a.example/3")}), 0);
        QCOMPARE(library.insert({makeLink("https://a.example/1")}), 1);
        library.setLinks({});
        QCOMPARE(library.insert({makeLink("https://a.example/2")}), 1);
    }

    // An index prepared apart from the library is taken only while the library's links are the
    // very list it was prepared from; after any change the library works its index out itself.
    void preparedIndexIsTakenOnlyForTheSameLinks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("none") << "none" << true;
        QTest::newRow("prepend") << "prepend" << false;
        QTest::newRow("replace") << "replace" << false;
        QTest::newRow("remove") << "remove" << false;
        QTest::newRow("mutable links") << "mutable links" << false;
        QTest::newRow("set links") << "set links" << false;
        QTest::newRow("index already kept") << "index already kept" << false;
    }

    void preparedIndexIsTakenOnlyForTheSameLinks()
    {
        QFETCH(QString, change);
        QFETCH(bool, adopted);
        Library library;
        library.setLinks({makeLink("https://a.example/1"), makeLink("https://a.example/2"),
                          makeLink("https://a.example/3")});
        const QList<SavedLink> before = library.links();
        Library::PreparedIndex prepared = Library::prepareIndex(library.links());
        if (change == u"prepend") {
            library.prepend({makeLink("https://a.example/4")});
        } else if (change == u"replace") {
            library.replace(0, makeLink("https://a.example/4"));
        } else if (change == u"remove") {
            library.remove({1});
        } else if (change == u"mutable links") {
            library.mutableLinks()[2].url = QStringLiteral("https://a.example/4");
        } else if (change == u"set links") {
            library.setLinks({makeLink("https://a.example/4")});
        } else if (change == u"index already kept") {
            QCOMPARE(library.insert({makeLink("https://a.example/1")}), 0);
        }
        QCOMPARE(library.adoptIndex(prepared), adopted);
        // Whichever index the library uses, it judges the addresses it holds now.
        for (const QString url : {"https://a.example/1", "https://a.example/2", "https://a.example/3",
                                  "https://a.example/4", "https://a.example/5"}) {
            const bool stored = std::any_of(library.links().begin(), library.links().end(),
                                            [&](const SavedLink& link) { return link.url == url; });
            QCOMPARE(library.insert({makeLink(url)}), stored ? 0 : 1);
        }
        // The list the index was prepared from is not changed by the library's changes.
        QCOMPARE(before.size(), 3);
        QCOMPARE(before.at(2).url, QStringLiteral("https://a.example/3"));
    }

    // The keys handed to prepareIndex stand for the addresses: the index counts them.
    void preparedIndexFromGivenKeys()
    {
        Library library;
        library.setLinks({makeLink("https://A.example/"), makeLink("https://b.example/x")});
        QStringList keys;
        for (const SavedLink& link : library.links())
            keys.append(Library::identity(link.url));
        Library::PreparedIndex prepared = Library::prepareIndex(library.links(), keys);
        QVERIFY(library.adoptIndex(prepared));
        QCOMPARE(library.insert({makeLink("https://a.example")}), 0);
        QCOMPARE(library.insert({makeLink("https://b.example/x")}), 0);
        QCOMPARE(library.insert({makeLink("https://b.example/y")}), 1);
    }

    void copiesKeepSeparateIndexes()
    {
        Library original;
        original.insert({makeLink("https://a.example/")});
        Library copy = original;
        QCOMPARE(copy.insert({makeLink("https://b.example/")}), 1);
        QCOMPARE(original.insert({makeLink("https://b.example/")}), 1);
        QCOMPARE(copy.insert({makeLink("https://b.example/")}), 0);
        QCOMPARE(original.links().size(), 2);
    }

    void saveAnnotatedUpdatesTheStoredLink()
    {
        Library library;
        SavedLink stored = makeLink("https://example.com/a", "Old title", "Read later");
        stored.iconURL = "https://example.com/icon.png";
        stored.note = "old note";
        stored.isFavorite = true;
        stored.importance = LinkImportance::important;
        library.insert({makeLink("https://first.example"), stored});

        SavedLink edit = makeLink("HTTPS://EXAMPLE.COM/a", "", "Inbox");
        edit.note = "";
        edit.tags = {"#x", "X", " y"};
        QVERIFY(library.saveAnnotated(edit));
        QCOMPARE(library.links().size(), 2);
        const SavedLink& after = library.links().at(1);
        QCOMPARE(after.id, stored.id);
        QCOMPARE(after.url, stored.url);
        QCOMPARE(after.title, "");
        QCOMPARE(after.note, "");
        QCOMPARE(after.tags, (QStringList{"x", "y"}));
        QCOMPARE(after.iconURL, stored.iconURL); // an absent icon keeps the stored one
        QCOMPARE(after.collection, "Read later");
        QVERIFY(after.isFavorite);
        QCOMPARE(after.importance, stored.importance);

        edit.iconURL = "https://example.com/new.png";
        QVERIFY(library.saveAnnotated(edit));
        QCOMPARE(library.links().at(1).iconURL, edit.iconURL);
    }

    void saveAnnotatedFindsAddressWithSurroundingBlanks()
    {
        Library library;
        library.insert({makeLink("https://example.com/a", "Stored")});
        SavedLink edit = makeLink("  https://example.com/a \n", "Edited");
        QVERIFY(library.saveAnnotated(edit));
        QCOMPARE(library.links().size(), 1);
        QCOMPARE(library.links().front().title, "Edited");
    }

    void saveAnnotatedInsertsNewLinks()
    {
        Library library;
        library.insert({makeLink("https://old.example")});
        SavedLink fresh = makeLink("https://new.example/x", "New");
        fresh.tags = {"#a", "A", "b"};
        QVERIFY(library.saveAnnotated(fresh));
        QCOMPARE(library.links().size(), 2);
        QCOMPARE(library.links().front().url, "https://new.example/x");
        QCOMPARE(library.links().front().tags, (QStringList{"a", "b"}));
    }

    // The capture editor starts from the stored link when a page was saved before; saved
    // under another address it is a new link, and must not take the stored link's id.
    void saveAnnotatedUnderNewAddressGivesNewId()
    {
        Library library;
        library.insert({makeLink("https://old.example/a", "Stored")});
        SavedLink edited = library.links().front();
        edited.url = "https://new.example/b";
        edited.title = "Edited";
        QVERIFY(library.saveAnnotated(edited));
        QCOMPARE(urls(library), (QStringList{"https://new.example/b", "https://old.example/a"}));
        const SavedLink& added = library.links().front();
        const SavedLink& stored = library.links().back();
        QVERIFY(!added.id.isNull());
        QVERIFY(added.id != stored.id);
        QCOMPARE(stored.title, "Stored");
        QCOMPARE(added.title, "Edited");

        // Deleting the new link (archived first) leaves the stored one.
        library.mutableLinks().front().isArchived = true;
        QCOMPARE(library.deleteArchived({added.id}), 1);
        QCOMPARE(urls(library), QStringList{"https://old.example/a"});
    }

    void insertNeverStoresTwoLinksUnderOneId()
    {
        Library library;
        const SavedLink first = makeLink("https://a.example/1");
        library.insert({first});
        SavedLink sameId = makeLink("https://a.example/2");
        sameId.id = first.id;
        SavedLink sameIdAgain = makeLink("https://a.example/3");
        sameIdAgain.id = first.id;
        const SavedLink own = makeLink("https://a.example/4");
        QCOMPARE(library.insert({sameId, sameIdAgain, own}), 3);
        QSet<QUuid> ids;
        for (const SavedLink& link : library.links())
            ids.insert(link.id);
        QCOMPARE(ids.size(), 4);
        QCOMPARE(library.links().back().id, first.id); // the stored link keeps its id
        QCOMPARE(library.links().at(2).id, own.id);    // a free id is kept

        // A deleted link's id is free again: restoring it keeps it.
        Library trimmed = library;
        trimmed.setArchived(true, {own.id});
        QCOMPARE(trimmed.deleteArchived({own.id}), 1);
        QCOMPARE(trimmed.insert({own}), 1);
        QCOMPARE(trimmed.links().front().id, own.id);
    }

    void saveAnnotatedRefusesInvalidAddresses()
    {
        Library library;
        library.insert({makeLink("https://old.example")});
        const Library before = library;
        QVERIFY(!library.saveAnnotated(makeLink("javascript:alert(1)")));
        QVERIFY(!library.saveAnnotated(makeLink("https://user@old.example")));
        QCOMPARE(library, before);
    }

    // A link put in at the front of a list allocated to its size (as a loaded library is) makes
    // a list with a modest room at its front, not one of up to twice the size; the next links
    // take that room without moving the stored links. Checked against the plain list
    // operations, for each way in at the front, with the list shared with a copy or not.
    void frontInsertionsKeepModestRoom_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("shared");
        for (const bool shared : {false, true}) {
            for (const char* way : {"insert", "prepend", "insertAt", "remove, then prepend"})
                QTest::addRow("%s%s", way, shared ? ", shared" : "") << QString::fromLatin1(way) << shared;
        }
    }
    void frontInsertionsKeepModestRoom()
    {
        QFETCH(QString, way);
        QFETCH(bool, shared);
        constexpr qsizetype kSize = 20000;
        QList<SavedLink> loaded;
        loaded.reserve(kSize);
        for (qsizetype i = 0; i < kSize; ++i)
            loaded.append(makeLink(QStringLiteral("https://stored.example/%1").arg(i)));
        QCOMPARE(loaded.capacity(), kSize);
        Library library;
        library.setLinks(std::exchange(loaded, {}));
        // Qt's own growth gives at least half as many places again.
        const auto modest = [&library = std::as_const(library)] {
            const QList<SavedLink>& links = library.links();
            return links.capacity() <= links.size() + links.size() / 32;
        };
        QList<SavedLink> expected = library.links();
        expected.detach();
        std::optional<Library> copy;
        if (shared)
            copy = library;
        int serial = 0;
        const auto next = [&serial] {
            return makeLink(QStringLiteral("https://new.example/%1").arg(++serial));
        };

        // The first change at the front.
        if (way == u"insert") {
            const QList<SavedLink> batch{next(), next()};
            QCOMPARE(library.insert(batch), 2);
            expected = batch + expected;
        } else if (way == u"prepend") {
            const QList<SavedLink> batch{next(), next()};
            library.prepend(batch);
            expected = batch + expected;
        } else if (way == u"insertAt") {
            const SavedLink first = next();
            const SavedLink later = next();
            library.insertAt({{0, first}, {7, later}});
            expected.insert(0, first);
            expected.insert(7, later);
        } else {
            library.remove({0, 1, 2});
            expected.remove(0, 3);
            const SavedLink link = next();
            library.prepend({link});
            expected.prepend(link);
        }
        QCOMPARE(library.links(), expected);
        QVERIFY2(modest(), qPrintable(QString::number(library.links().capacity())));
        if (copy) {
            QCOMPARE(copy->links().size(), kSize);
            QCOMPARE(copy->links().front().url, QStringLiteral("https://stored.example/0"));
        }

        // A list shared with a snapshot is copied, not changed where the snapshot sees it.
        {
            const QList<SavedLink> snapshot = library.links();
            const SavedLink link = next();
            QCOMPARE(library.insert({link}), 1);
            QCOMPARE(snapshot, expected);
            expected.prepend(link);
            QVERIFY2(modest(), qPrintable(QString::number(library.links().capacity())));
        }

        // The next links, one at a time or a few, go into the room, and so do links after some
        // were taken from the front: the stored links stay where they lie.
        const SavedLink* const last = &library.links().constLast();
        const qsizetype capacity = library.links().capacity();
        for (int i = 0; i < 30; ++i) {
            const SavedLink link = next();
            if (i % 2 == 0) {
                QCOMPARE(library.insert({link}), 1);
            } else {
                library.prepend({link});
            }
            expected.prepend(link);
            QCOMPARE(&library.links().constLast(), last);
        }
        QCOMPARE(library.links().capacity(), capacity);
        // Links taken out in one pass close up towards the front; one taken from the front
        // leaves its place to the room.
        library.remove({0, 2, 4, 6, 8});
        for (qsizetype position : {8, 6, 4, 2, 0})
            expected.removeAt(position);
        const SavedLink* const moved = &library.links().constLast();
        library.remove({0});
        expected.removeFirst();
        const QList<SavedLink> batch{next(), next(), next(), next(), next(), next()};
        QCOMPARE(library.insert(batch), 6);
        expected = batch + expected;
        QCOMPARE(&library.links().constLast(), moved);
        QCOMPARE(library.links().capacity(), capacity);
        QCOMPARE(library.links(), expected);

        // Many more, past the room (the list then grows Qt's way): the links stay right.
        for (int i = 0; i < 1500; ++i) {
            const SavedLink link = next();
            if (i % 3 == 0) {
                library.prepend({link});
            } else {
                QCOMPARE(library.insert({link}), 1);
            }
            expected.prepend(link);
        }
        QCOMPARE(library.links(), expected);
        // The index of addresses and ids followed every way in.
        QCOMPARE(library.insert({makeLink("https://new.example/1"), makeLink("https://stored.example/9"),
                                 library.links().at(kSize / 2)}),
                 0);
        SavedLink sameId = makeLink("https://other.example/");
        sameId.id = expected.at(100).id;
        QCOMPARE(library.insert({sameId}), 1);
        QVERIFY(library.links().front().id != sameId.id);
    }

    void equality()
    {
        Library a;
        Library b;
        QCOMPARE(a, b);
        b.collections.append("More");
        QVERIFY(a != b);
        b = a;
        a.insert({makeLink("https://x.example")});
        QVERIFY(a != b);
        b.setLinks(a.links());
        QCOMPARE(a, b);
    }
};

QTEST_GUILESS_MAIN(LibraryTest)
#include "tst_Library.moc"
