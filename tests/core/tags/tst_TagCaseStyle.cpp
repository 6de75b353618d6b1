/*
 * Checks how tag capitalisation is read and applied. TagCaseStyle::matching classifies one tag and
 * inferred takes the majority style of a list. apply rewrites a tag to a chosen style.
 * TagCompletion offers candidate tags for typed input, written in the style the input suggests. Of
 * the three styles, preserve stands for no decision and leaves tags as written.
 */
#include <QTest>

#include "tags/TagCaseStyle.h"

// Registers the enum with the meta-type system so it can be a test data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(TagCaseStyle::Value)

class TagCaseStyleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first letter that has case decides, so "iOS" counts as lowercase. Digits, spaces and
    // uncased script before that letter are skipped. A tag with no cased letter, the empty one
    // included, gives preserve.
    void matching_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<TagCaseStyle::Value>("style");
        QTest::newRow("design") << "design" << TagCaseStyle::lowercase;
        QTest::newRow("only the first cased letter counts") << "iOS" << TagCaseStyle::lowercase;
        QTest::newRow("Design") << "Design" << TagCaseStyle::leadingUppercase;
        QTest::newRow("digits first") << "2024 Plans" << TagCaseStyle::leadingUppercase;
        QTest::newRow("leading spaces") << "  Travel" << TagCaseStyle::leadingUppercase;
        QTest::newRow("no cased letter") << "#42" << TagCaseStyle::preserve;
        QTest::newRow("empty") << "" << TagCaseStyle::preserve;
        QTest::newRow("uncased script first") << QStringLiteral("日本 Tokyo") << TagCaseStyle::leadingUppercase;
        QTest::newRow("accented capital") << QStringLiteral("\u00C9t\u00E9") << TagCaseStyle::leadingUppercase;
    }
    void matching()
    {
        QFETCH(QString, tag);
        QFETCH(TagCaseStyle::Value, style);
        QCOMPARE(TagCaseStyle::matching(tag), style);
        // An uncased character at the end decides nothing, but takes the tag off the ASCII path.
        QCOMPARE(TagCaseStyle::matching(tag + QStringLiteral("\u65E5")), style);
    }

    // A tie gives preserve, as does a list with no cased tag; tags without a cased letter add to
    // neither side.
    void inferred_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<TagCaseStyle::Value>("style");
        QTest::newRow("mostly lower") << QStringList{"design", "Travel", "news"} << TagCaseStyle::lowercase;
        QTest::newRow("mostly capital") << QStringList{"Design", "Travel", "news"} << TagCaseStyle::leadingUppercase;
        QTest::newRow("tie") << QStringList{"Design", "travel"} << TagCaseStyle::preserve;
        QTest::newRow("uncased only") << QStringList{"42", "#"} << TagCaseStyle::preserve;
        QTest::newRow("empty") << QStringList{} << TagCaseStyle::preserve;
    }
    void inferred()
    {
        QFETCH(QStringList, tags);
        QFETCH(TagCaseStyle::Value, style);
        QCOMPARE(TagCaseStyle::inferred(tags), style);
    }

    // Leading uppercase changes only the first cased letter and keeps the rest as it is, so "iOS"
    // becomes "IOS". That uppercase mapping may lengthen the string (ß becomes SS), and a
    // combining accent after the first letter stays with it. Lowercase lowers every letter.
    void apply_data()
    {
        QTest::addColumn<TagCaseStyle::Value>("style");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lowercase") << TagCaseStyle::lowercase << "Machine Learning" << "machine learning";
        QTest::newRow("leading") << TagCaseStyle::leadingUppercase << "machine learning" << "Machine learning";
        QTest::newRow("leading after digits") << TagCaseStyle::leadingUppercase << "2024 plans" << "2024 Plans";
        QTest::newRow("rest unchanged") << TagCaseStyle::leadingUppercase << "iOS" << "IOS";
        QTest::newRow("sharp s grows") << TagCaseStyle::leadingUppercase << QStringLiteral("\u00DFtr") << "SStr";
        QTest::newRow("decomposed accent kept together") << TagCaseStyle::leadingUppercase
                                                         << QStringLiteral("e\u0301t\u00E9")
                                                         << QStringLiteral("E\u0301t\u00E9");
        QTest::newRow("no letter") << TagCaseStyle::leadingUppercase << "#42" << "#42";
        QTest::newRow("preserve") << TagCaseStyle::preserve << "mIxEd" << "mIxEd";
    }
    void apply()
    {
        QFETCH(TagCaseStyle::Value, style);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(TagCaseStyle(style).apply(tag), expected);
    }

    // A candidate matches when it contains the trimmed query anywhere, ignoring case but not
    // accents, though precomposed and decomposed é are equal. Results follow the query's style: a
    // lower-case query lowers them, a capitalised one capitalises them, and a blank query keeps
    // their own case. Chosen tags hide candidates equal to them once case and accents are folded.
    // A limit of zero or less gives nothing.
    void completion_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        const QStringList three{"Design", "Web design", "Travel"};
        QTest::newRow("lower-case query") << "des" << QStringList{} << three << 5 << QStringList{"design", "web design"};
        QTest::newRow("capitalised query") << "Des" << QStringList{} << three << 5 << QStringList{"Design", "Web design"};
        QTest::newRow("no match") << "xyz" << QStringList{} << three << 5 << QStringList{};
        QTest::newRow("blank query keeps case") << " \t" << QStringList{"travel"} << three << 5
                                                << QStringList{"Design", "Web design"};
        QTest::newRow("limit") << "" << QStringList{} << three << 2 << QStringList{"Design", "Web design"};
        QTest::newRow("zero limit") << "des" << QStringList{} << three << 0 << QStringList{};
        QTest::newRow("negative limit") << "" << QStringList{} << three << -1 << QStringList{};
        QTest::newRow("chosen hides folded equal") << "" << QStringList{QStringLiteral("Caf\u00E9")}
                                                   << QStringList{"cafe", "tea"} << 5 << QStringList{"tea"};
        QTest::newRow("containment keeps accents") << "cafe" << QStringList{}
                                                   << QStringList{QStringLiteral("Caf\u00E9")} << 5 << QStringList{};
        QTest::newRow("accented query, decomposed candidate")
            << QStringLiteral("caf\u00E9") << QStringList{} << QStringList{QStringLiteral("Cafe\u0301 culture")} << 5
            << QStringList{QStringLiteral("cafe\u0301 culture")};
        // Only spaces and tabs are trimmed, so the newline stays in the query and no candidate
        // contains it.
        QTest::newRow("query only trimmed of spaces and tabs") << "tra\n" << QStringList{} << three << 5
                                                               << QStringList{};
    }
    void completion()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, candidates);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QCOMPARE(TagCompletion::matches(input, selected, candidates, limit), expected);
    }

    // A blank query gives nothing here, unlike matches with an empty query; "Sign" is found inside
    // "Design", and its capital leaves "Design" as written.
    void firstMatch()
    {
        const QStringList candidates{"Travel", "Design"};
        QCOMPARE(TagCompletion::firstMatch("  ", {}, candidates), std::nullopt);
        QCOMPARE(TagCompletion::firstMatch("tra", {}, candidates), std::optional<QString>("travel"));
        QCOMPARE(TagCompletion::firstMatch("Sign", {}, candidates), std::optional<QString>("Design"));
        QCOMPARE(TagCompletion::firstMatch("zzz", {}, candidates), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TagCaseStyleTest)
#include "tst_TagCaseStyle.moc"
