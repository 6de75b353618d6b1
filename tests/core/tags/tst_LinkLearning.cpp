/*
 * Checks how LinkLearning::suggest picks an importance for a link and the reason it gives. The
 * link's own label, favorite mark or non-blank note decides first, in that order. Otherwise the
 * labels of related examples decide by majority, but only once there are enough of them. The
 * helpers put every labelled example on one site so that each one counts as related. Each test
 * pins both the chosen importance and the exact reason text.
 */
#include <QTest>

#include "tags/LinkLearning.h"

namespace {

// Expected reason when too few related examples are labelled: the table below gets it with two
// examples, while three are already enough.
const QString askToLabel = QStringLiteral("Is this worth keeping? Label a few links to teach Tuckery what matters.");
// Expected reason when the related labels lean neither way strongly enough: of five examples,
// three important against two not needed gives this, while four against one does not.
const QString mixed = QStringLiteral("Your choices on similar links are mixed. You decide.");

// Fixes the title and the other fields, so examples differ only in address, label and tags.
SavedLink saved(const QString& url, std::optional<LinkImportance> importance = std::nullopt,
                const QStringList& tags = {})
{
    SavedLink result(url, QStringLiteral("Title"), QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
    result.importance = importance;
    result.tags = tags;
    return result;
}

// `important` links marked important and `notNeeded` marked not needed, all on news.example.
QList<SavedLink> labelled(int important, int notNeeded)
{
    QList<SavedLink> result;
    for (int i = 0; i < important; ++i)
        result << saved(QStringLiteral("https://news.example/i%1").arg(i), LinkImportance::important);
    for (int i = 0; i < notNeeded; ++i)
        result << saved(QStringLiteral("https://news.example/n%1").arg(i), LinkImportance::notNeeded);
    return result;
}

} // namespace

class LinkLearningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each step takes away the strongest remaining own signal to expose the next one. An explicit
    // label wins even against five examples that say the opposite. Then come the favorite mark and
    // then the note. A note of only blanks counts as none, which leaves the five not-needed
    // examples to decide.
    void ownSignalsComeFirst()
    {
        SavedLink link = saved("https://news.example/x", LinkImportance::notNeeded);
        link.isFavorite = true;
        link.note = QStringLiteral("keep");
        const QList<SavedLink> examples = labelled(5, 0);
        QCOMPARE(LinkLearning::suggest(link, examples),
                 (ImportanceSuggestion{LinkImportance::notNeeded, "You marked this link not needed."}));
        link.importance = LinkImportance::important;
        QCOMPARE(LinkLearning::suggest(link, examples).reason, QStringLiteral("You marked this link important."));

        link.importance.reset();
        QCOMPARE(LinkLearning::suggest(link, labelled(0, 5)),
                 (ImportanceSuggestion{LinkImportance::important, "You favorited this link."}));
        link.isFavorite = false;
        QCOMPARE(LinkLearning::suggest(link, labelled(0, 5)),
                 (ImportanceSuggestion{LinkImportance::important, "You saved a note with this link."}));
        link.note = QStringLiteral("  \n ");
        QCOMPARE(LinkLearning::suggest(link, labelled(0, 5)).importance, std::optional<LinkImportance>(LinkImportance::notNeeded));
    }

    // Rows run from too few examples, through clear majorities, to an even split; the reason
    // reports how many labelled examples were weighed.
    void majority_data()
    {
        QTest::addColumn<int>("important");
        QTest::addColumn<int>("notNeeded");
        QTest::addColumn<std::optional<LinkImportance>>("label");
        QTest::addColumn<QString>("reason");
        QTest::newRow("2 links") << 2 << 0 << std::optional<LinkImportance>() << askToLabel;
        QTest::newRow("3 of 3") << 3 << 0 << std::optional<LinkImportance>(LinkImportance::important)
                                << "Based on 3 links you labeled with the same website or tags.";
        QTest::newRow("4 of 5") << 4 << 1 << std::optional<LinkImportance>(LinkImportance::important)
                                << "Based on 5 links you labeled with the same website or tags.";
        QTest::newRow("3 of 5") << 3 << 2 << std::optional<LinkImportance>() << mixed;
        QTest::newRow("1 of 5") << 1 << 4 << std::optional<LinkImportance>(LinkImportance::notNeeded)
                                << "Based on 5 links you labeled with the same website or tags.";
    }
    void majority()
    {
        QFETCH(int, important);
        QFETCH(int, notNeeded);
        QFETCH(std::optional<LinkImportance>, label);
        QFETCH(QString, reason);
        const ImportanceSuggestion suggestion = LinkLearning::suggest(saved("https://news.example/new"), labelled(important, notNeeded));
        QCOMPARE(suggestion, (ImportanceSuggestion{label, reason}));
    }

    void whichExamplesCount()
    {
        const SavedLink link = saved("https://www.News.example/new", std::nullopt, {QStringLiteral("Caf\u00E9")});
        SavedLink self = link;
        self.importance = LinkImportance::important;
        const QList<SavedLink> examples{
            self,                                                                   // the link itself
            saved("https://WWW.news.example/new", LinkImportance::important),       // same page
            saved("https://news.example/unlabelled"),                               // no label
            saved("https://elsewhere.example/a", LinkImportance::important),       // unrelated
            saved("https://news.example/a", LinkImportance::important),            // same site, no www
            saved("https://NEWS.example/a", LinkImportance::important),            // same page again
            saved("https://www.www.news.example/b", LinkImportance::important),    // every www. removed
            saved("https://other.example/c", LinkImportance::important, {"cafe"}), // shared tag
        };
        QCOMPARE(LinkLearning::suggest(link, examples).reason,
                 QStringLiteral("Based on 3 links you labeled with the same website or tags."));
        // Without the shared tag, two remain: not enough.
        QCOMPARE(LinkLearning::suggest(link, examples.mid(0, 7)).reason, askToLabel);
    }
};

QTEST_GUILESS_MAIN(LinkLearningTest)
#include "tst_LinkLearning.moc"
