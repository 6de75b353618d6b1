#include <QTest>

#include "library/Library.h"

namespace {

// A library whose links carry the given tag lists, in order; link i has url https://l<i>.example.
Library taggedLibrary(const QList<QStringList>& tagLists)
{
    QList<SavedLink> links;
    int i = 0;
    for (const QStringList& tags : tagLists) {
        SavedLink link(QStringLiteral("https://l%1.example/").arg(i), "t", "Safari", "Inbox", i);
        ++i;
        link.tags = tags;
        links.append(link);
    }
    Library library;
    library.setLinks(links);
    return library;
}

QList<QStringList> tagLists(const Library& library)
{
    QList<QStringList> lists;
    for (const SavedLink& link : library.links())
        lists.append(link.tags);
    return lists;
}

} // namespace

class LibraryEditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameTag_data()
    {
        QTest::addColumn<QList<QStringList>>("before");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QStringList>>("after");
        using L = QList<QStringList>;
        QTest::newRow("case change counts") << L{{"News"}} << "News" << "news" << 1 << L{{"news"}};
        QTest::newRow("same name counts nothing") << L{{"news"}} << "news" << "news" << 0
                                                  << L{{"news"}};
        QTest::newRow("case and accent insensitive")
            << L{{QString::fromUtf16(u"Café")}, {"CAFE", "x"}, {"other"}} << "cafe" << "Coffee" << 2
            << L{{"Coffee"}, {"Coffee", "x"}, {"other"}};
        QTest::newRow("merges with a tag already there")
            << L{{"a", "b", "c"}} << "c" << "A" << 1 << L{{"a", "b"}};
        QTest::newRow("replacement keeps its place")
            << L{{"x", "old", "y"}} << "old" << "new" << 1 << L{{"x", "new", "y"}};
        QTest::newRow("blank new name") << L{{"a"}} << "a" << "  " << 0 << L{{"a"}};
        QTest::newRow("hashes-only new name") << L{{"a"}} << "a" << "###" << 0 << L{{"a"}};
        QTest::newRow("blank old name") << L{{"a"}} << " \n" << "b" << 0 << L{{"a"}};
        QTest::newRow("new name normalised") << L{{"a"}} << "a" << " #Travel " << 1
                                             << L{{"Travel"}};
        QTest::newRow("new name cut to 50") << L{{"a"}} << "a" << QString(60, u'z') << 1
                                            << L{{QString(50, u'z')}};
        QTest::newRow("old name with surrounding blanks") << L{{"news"}} << "  news \n" << "daily"
                                                          << 1 << L{{"daily"}};
        QTest::newRow("stored tag with inner leading blanks")
            << L{{"  news"}, {"news"}} << "  news" << "daily" << 2 << L{{"daily"}, {"daily"}};
        QTest::newRow("no link carries it") << L{{"a"}, {}} << "zzz" << "b" << 0 << L{{"a"}, {}};
    }
    void renameTag()
    {
        QFETCH(QList<QStringList>, before);
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        Library library = taggedLibrary(before);
        QTEST(library.renameTag(oldName, newName), "count");
        QTEST(tagLists(library), "after");
    }

    void deleteTag()
    {
        Library library = taggedLibrary({{"Design", "x"}, {QString::fromUtf16(u"désign")}, {"y"}, {}});
        QCOMPARE(library.deleteTag("design"), 2);
        QCOMPARE(tagLists(library), (QList<QStringList>{{"x"}, {}, {"y"}, {}}));
        const Library before = library;
        QCOMPARE(library.deleteTag("missing"), 0);
        QCOMPARE(library, before);
        // The name must fold to the tag exactly: no trimming.
        QCOMPARE(library.deleteTag(" x"), 0);
        QCOMPARE(Library().deleteTag("a"), 0);
    }

    void setArchived()
    {
        Library library = taggedLibrary({{}, {}, {}});
        const QUuid a = library.links()[0].id;
        const QUuid b = library.links()[1].id;
        library.mutableLinks()[1].isArchived = true;
        const QUuid stranger = QUuid::createUuid();
        QCOMPARE(library.setArchived(true, {a, b, stranger}), QSet<QUuid>{a});
        QVERIFY(library.links()[0].isArchived && library.links()[1].isArchived);
        QVERIFY(!library.links()[2].isArchived);
        QCOMPARE(library.setArchived(false, {a, b}), (QSet<QUuid>{a, b}));
        QCOMPARE(library.setArchived(false, {a, b}), QSet<QUuid>{});
        QCOMPARE(library.links()[0].id, a); // order unchanged
    }

    void deleteArchived()
    {
        Library library = taggedLibrary({{}, {}, {}, {}});
        QList<SavedLink>& links = library.mutableLinks();
        links[1].isArchived = true;
        links[3].isArchived = true;
        const QUuid first = links[0].id;
        const QUuid archived = links[1].id;
        const QUuid active = links[2].id;
        const QUuid otherArchived = links[3].id;
        QCOMPARE(library.deleteArchived({}), 0);
        QCOMPARE(library.deleteArchived({archived, active}), 1);
        QCOMPARE(library.links().size(), 3);
        QCOMPARE(library.links()[0].id, first);
        QCOMPARE(library.links()[1].id, active);
        QCOMPARE(library.links()[2].id, otherArchived);
        // The removed address may be added again; the kept ones still count as stored.
        SavedLink again("https://l1.example/", "back", "Safari", "Inbox", 9);
        SavedLink kept("https://l2.example/", "dup", "Safari", "Inbox", 9);
        QCOMPARE(library.insert({again, kept}), 1);
    }
};

QTEST_GUILESS_MAIN(LibraryEditsTest)
#include "tst_LibraryEdits.moc"
