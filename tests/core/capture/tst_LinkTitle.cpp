/*
 * Tests LinkTitle, which picks a title for a saved link. clean collapses white space and cuts long
 * titles without splitting a grapheme. isGeneric recognizes titles that say nothing about the
 * page. best chooses among metadata values, the browser's tab title and a title built from the
 * URL. Every test is data-driven, and clean also checks that a cleaned title passes through
 * unchanged.
 */
#include <QTest>

#include "capture/LinkTitle.h"

using Metadata = QHash<QString, QString>;

class LinkTitleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clean_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Runs of white space become one space and the ends are trimmed. No-break, em and
        // line-separator spaces count as white space too.
        QTest::newRow("runs of white space") << "  Hello\n\n  world\t " << "Hello world";
        QTest::newRow("unicode spaces") << QStringLiteral("\u00A0Tea\u2003time\u2028") << "Tea time";
        QTest::newRow("empty") << "" << "";
        // Titles are cut to 180 graphemes, so 300 ASCII letters become 180.
        QTest::newRow("300 characters") << QString(300, u'a') << QString(180, u'a');
        // A cut never splits a letter from its accent or an emoji sequence.
        QTest::newRow("graphemes") << QString(179, u'a') + QStringLiteral("e\u0301xyz") << QString(179, u'a') + QStringLiteral("e\u0301");
        // The cut falls after the space, which is the 180th grapheme. That trailing blank is then
        // trimmed, leaving 179 letters.
        QTest::newRow("a cut that ends on a blank") << QString(179, u'a') + QStringLiteral(" bc")
                                                    << QString(179, u'a');
        // The run " \n\t " collapses to one space, which becomes the 180th grapheme and is trimmed
        // after the cut.
        QTest::newRow("a cut that ends on a collapsed run")
            << QString(178, u'a') + QStringLiteral("z \n\t bc") << QString(178, u'a') + u'z';
        // The family emoji is a single grapheme, so it fills the 180th place whole.
        QTest::newRow("emoji family") << QString(179, u'b') + QStringLiteral("👨‍👩‍👧 tail")
                                      << QString(179, u'b') + QStringLiteral("👨‍👩‍👧");
    }
    void clean()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(LinkTitle::clean(title), expected);
        QCOMPARE(LinkTitle::clean(expected), expected); // a clean title stays as it is
    }

    void isGeneric_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("generic");
        // A leading counter such as "(3)" is set aside before matching. A counter alone leaves
        // nothing, which counts as generic, and a counter elsewhere in the title is not removed.
        QTest::newRow("counter then home") << "(3) Home / X" << true;
        // Site names and "x" match only as the whole title, so "x games" is not generic.
        QTest::newRow("site name") << "Instagram" << true;
        QTest::newRow("X domain") << "X.com" << true;
        QTest::newRow("feed with domain") << "Feed | LinkedIn.com" << true;
        QTest::newRow("bullet login") << QStringLiteral("Login \u2022 Instagram") << true;
        // Titles starting with "Log in" or "Sign up" are generic, and so are titles containing
        // "log in or sign up" anywhere.
        QTest::newRow("prefix") << "Log in to continue" << true;
        QTest::newRow("sign-up prefix") << "Sign up for the newsletter" << true;
        QTest::newRow("phrase inside") << QStringLiteral("Create an account \u00B7 Log in or sign up to view") << true;
        QTest::newRow("professional community") << "Jo Doe – the world's largest professional community" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << " \n\t" << true;
        QTest::newRow("counter only") << "(12)" << true;
        QTest::newRow("counter with space and title") << "(12)  Rainy day recipes" << false;
        QTest::newRow("ordinary") << "Rainy day recipes" << false;
        QTest::newRow("whole-title match only") << "x games" << false;
        QTest::newRow("single x") << "x" << true;
        QTest::newRow("counter not at start") << "News (3)" << false;
        // Letters outside ASCII that lower-case into it, and ones that lower-case elsewhere.
        QTest::newRow("Kelvin sign") << QStringLiteral("Lin\u212Aedin") << true;
        QTest::newRow("dotted capital I") << QStringLiteral("Log \u0130n to continue") << false;
        // The accented letters lower-case outside ASCII and do not get in the way, and "LOG IN OR
        // SIGN UP" still matches the phrase.
        QTest::newRow("accented capital") << QStringLiteral("\u00C9t\u00E9 \u00B7 LOG IN OR SIGN UP") << true;
        // The site name is not the whole title here, so the title is not generic.
        QTest::newRow("Greek capitals") << QStringLiteral("\u0394\u0395\u039B\u03A4\u0391 Instagram") << false;
    }

    // The generic titles are told apart by texts of ASCII (and the caseless "\u2022"): only the
    // letters that lower-case into ASCII need lower-casing in full, and those are these two.
    void fewLettersLowerIntoAscii()
    {
        QList<char32_t> found;
        // Goes through every code point above ASCII, skipping surrogates, and keeps those whose
        // lower-case form holds any ASCII unit.
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString lowered = QString::fromUcs4(&c, 1).toLower();
            if (std::any_of(lowered.cbegin(), lowered.cend(), [](QChar u) { return u.unicode() < 0x80; }))
                found.append(c);
        }
        QCOMPARE(found, (QList<char32_t>{0x0130, 0x212A}));
    }
    void isGeneric()
    {
        QFETCH(QString, title);
        QFETCH(bool, generic);
        QCOMPARE(LinkTitle::isGeneric(title), generic);
    }

    void best_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("browserTitle");
        QTest::addColumn<Metadata>("metadata");
        QTest::addColumn<QString>("expected");

        const QString generic = QStringLiteral("Instagram");
        // A generic metadata value is passed over in favour of one that is not.
        QTest::newRow("generic first key skipped")
            << "https://example.com/a" << "Tab" << Metadata{{"post", "Instagram"}, {"ogTitle", "Sunset over the bay"}}
            << "Sunset over the bay";
        QTest::newRow("metadata cleaned")
            << "https://example.com/a" << "Tab" << Metadata{{"pageTitle", "  Page\n title "}} << "Page title";
        QTest::newRow("browser title tidied") << "https://example.com/a" << "  Weekly   digest " << Metadata{}
                                              << "Weekly digest";
        // A description is used only when it is longer than 12 characters after cleaning. The
        // 13-character one qualifies once its leading space is trimmed. When the description is
        // skipped and the tab title is generic, the URL gives "example.com".
        QTest::newRow("12-character description skipped")
            << "https://example.com/" << generic << Metadata{{"description", "123456789012"}} << "example.com";
        QTest::newRow("13-character description taken")
            << "https://example.com/" << generic << Metadata{{"description", " 1234567890123"}} << "1234567890123";
        // A description mentioning sign-up in any case is skipped and the heading is used instead.
        QTest::newRow("description mentioning sign-up skipped")
            << "https://example.com/" << generic
            << Metadata{{"description", "Please SIGN UP to read the whole story"}, {"heading", "The whole story here"}}
            << "The whole story here";
        QTest::newRow("instagram post") << "https://www.instagram.com/p/ABC123/" << generic << Metadata{}
                                        << QStringLiteral("Instagram post \u00B7 ABC123");
        QTest::newRow("instagram reels") << "https://instagram.com/reels/XYZ/" << generic << Metadata{}
                                         << QStringLiteral("Instagram reel \u00B7 XYZ");
        QTest::newRow("instagram profile") << "https://www.instagram.com/someone/" << generic << Metadata{}
                                           << "@someone on Instagram";
        QTest::newRow("instagram subdomain profile") << "https://help.instagram.com/someone" << generic << Metadata{}
                                                     << "@someone on Instagram";
        QTest::newRow("instagram home") << "https://www.instagram.com/" << generic << Metadata{} << "instagram.com";
        // The former domain and its mobile host count as X. A path that is not a profile, such as
        // "explore", and any other x.com subdomain fall through to the general host · last segment
        // form.
        QTest::newRow("x status") << "https://x.com/someone/status/12345" << generic << Metadata{}
                                  << QStringLiteral("@someone on X \u00B7 12345");
        QTest::newRow("former domain profile") << "https://twitter.com/someone" << "Home / X" << Metadata{}
                                               << "@someone on X";
        QTest::newRow("mobile former domain") << "https://mobile.twitter.com/someone" << "X" << Metadata{}
                                              << "@someone on X";
        QTest::newRow("x explore falls through") << "https://x.com/explore" << "X" << Metadata{}
                                                 << QStringLiteral("x.com \u00B7 explore");
        QTest::newRow("other x subdomain is no X page") << "https://api.x.com/someone" << "X" << Metadata{}
                                                        << QStringLiteral("api.x.com \u00B7 someone");
        // The last path segment is shown with hyphens turned into spaces. When percent-decoding
        // fails the segment is kept as written, hyphens included.
        QTest::newRow("linkedin slug") << "https://www.linkedin.com/pulse/weekly-garden-notes-1a2b" << "LinkedIn"
                                       << Metadata{} << QStringLiteral("LinkedIn \u00B7 weekly garden notes 1a2b");
        QTest::newRow("linkedin undecodable slug keeps hyphens")
            << "https://www.linkedin.com/in/jo-doe-%E9" << "LinkedIn" << Metadata{}
            << QStringLiteral("LinkedIn \u00B7 jo-doe-%E9");
        QTest::newRow("linkedin bare") << "https://www.linkedin.com" << "LinkedIn" << Metadata{} << "linkedin.com";
        QTest::newRow("other site decoded") << "https://blog.example.org/articles/my%20post" << "" << Metadata{}
                                            << QStringLiteral("blog.example.org \u00B7 my post");
        QTest::newRow("other site invalid UTF-8 kept") << "https://example.org/a/%FF" << "" << Metadata{}
                                                       << QStringLiteral("example.org \u00B7 %FF");
        QTest::newRow("www removed") << "https://www.example.org/" << "" << Metadata{} << "example.org";
        QTest::newRow("trailing slash ignored") << "https://example.org/docs/guide/" << "" << Metadata{}
                                                << QStringLiteral("example.org \u00B7 guide");
        // An unparsable URL with a blank tab title gives an empty title.
        QTest::newRow("unparsable with blank tab title") << "::not a url::" << "  " << Metadata{} << "";
        // With no host to work from, the tab title is tidied and returned, counter included, even
        // though it is generic.
        QTest::newRow("no host keeps tidied browser title") << "mailto:someone@example.com" << " (2)  Instagram "
                                                            << Metadata{} << "(2) Instagram";
    }
    void best()
    {
        QFETCH(QString, url);
        QFETCH(QString, browserTitle);
        QFETCH(Metadata, metadata);
        QFETCH(QString, expected);
        QCOMPARE(LinkTitle::best(url, browserTitle, metadata), expected);
    }
};

QTEST_GUILESS_MAIN(LinkTitleTest)
#include "tst_LinkTitle.moc"
