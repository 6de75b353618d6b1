// Start-up of the app model: settings, shortcuts, the library file and the read-only state.
#include "ModelFixture.h"

#include "usage/UsageEvent.h"

class ModelStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutSettings();
    void storedSettingsAreHonoured();
    void settingsAreStoredWhenSet();
    void shortcutsFromStoredAndLegacyKeys();
    void firstStartWithoutLibraryFile();
    // Supplies the bytes column that damagedLibraryStartsReadOnly fetches; Qt Test runs that slot
    // once for each row added here.
    void damagedLibraryStartsReadOnly_data();
    void damagedLibraryStartsReadOnly();
    void missingDataFolderStartsReadOnly();
    void usageCountingFollowsTheSetting();
    void archiveUndoMessage();
    void newDraftsSelectEverything();
};

void ModelStartup::defaultsWithoutSettings()
{
    // With nothing stored in defaults, start() must fall back to the built-in values checked
    // below, with no error and no shortcut errors.
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QCOMPARE(model.clipboardEnabled(), false);
    QCOMPARE(model.analyticsEnabled(), true);
    QCOMPARE(model.autoTaggingEnabled(), true);
    QCOMPARE(model.closeAfterQuickSave(), false);
    QCOMPARE(model.tabCleanupEnabled(), false);
    QCOMPARE(model.tabCleanupApproval(), TabCleanupApproval::ask);
    QVERIFY(model.tabCleanupDomains().isEmpty());
    QCOMPARE(model.filter(), QStringLiteral("All links"));
    QVERIFY(model.searchEverywhere());
    QCOMPARE(model.section(), AppSection::library);
    QVERIFY(!model.error());
    QVERIFY(model.shortcutErrors().isEmpty());
}

void ModelStartup::storedSettingsAreHonoured()
{
    ModelFixture fixture;
    // Values are written to defaults before start() so that startup reads them; each key below
    // tests one setting.
    fixture.defaults->setBool(QStringLiteral("clipboardEnabled"), true);
    fixture.defaults->setBool(QStringLiteral("analyticsEnabled"), false);
    // Not a Boolean: counts as missing, so the default (true) applies.
    fixture.defaults->setString(QStringLiteral("autoTaggingEnabled"), QStringLiteral("false"));
    fixture.defaults->setBool(QStringLiteral("closeAfterQuickSave"), true);
    fixture.defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
    // Stored with a capital letter: the comparison is case-sensitive, so this value is rejected
    // and approval stays ask.
    fixture.defaults->setString(QStringLiteral("tabCleanupApproval"), QStringLiteral("Immediate"));
    // A JSON array holding a number: the whole list is rejected rather than filtered, so the
    // domains come out empty instead of keeping news.example.
    fixture.defaults->setData(QStringLiteral("tabCleanupDomains"), QByteArray("[\"news.example\", 3]"));
    AppModel& model = fixture.start();
    QCOMPARE(model.clipboardEnabled(), true);
    QVERIFY(model.clipboard().isRunning()); // started with the model, before any window
    QCOMPARE(model.analyticsEnabled(), false);
    QCOMPARE(model.autoTaggingEnabled(), true);
    QCOMPARE(model.closeAfterQuickSave(), true);
    QCOMPARE(model.tabCleanupEnabled(), true);
    QCOMPARE(model.tabCleanupApproval(), TabCleanupApproval::ask); // letter case counts
    QVERIFY(model.tabCleanupDomains().isEmpty());                  // not an array of strings

    // A second fixture with the exact lowercase spelling and an array of strings only shows the
    // accepted forms: immediate, and both domains in their stored order.
    ModelFixture second;
    second.defaults->setString(QStringLiteral("tabCleanupApproval"), QStringLiteral("immediate"));
    second.defaults->setData(QStringLiteral("tabCleanupDomains"), QByteArray("[\"a.example\",\"b.example\"]"));
    AppModel& other = second.start();
    QCOMPARE(other.tabCleanupApproval(), TabCleanupApproval::immediate);
    QCOMPARE(other.tabCleanupDomains(), (QStringList{"a.example", "b.example"}));
}

void ModelStartup::settingsAreStoredWhenSet()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Only autoTaggingEnabledChanged is watched; a count of 1 shows that one setter call emits
    // once.
    QSignalSpy changed(&model, &AppModel::autoTaggingEnabledChanged);
    model.setAutoTaggingEnabled(false);
    model.setCloseAfterQuickSave(true);
    model.setTabCleanupEnabled(true);
    model.setTabCleanupApproval(TabCleanupApproval::immediate);
    // Turning analytics off also disables the accumulator inside analytics(), not just the stored
    // flag.
    model.setAnalyticsEnabled(false);
    QCOMPARE(changed.count(), 1);
    // Each setter writes through to defaults at once; reads come back as optionals, so a missing
    // key would compare unequal to any value.
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("autoTaggingEnabled")), std::optional(false));
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("closeAfterQuickSave")), std::optional(true));
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("tabCleanupEnabled")), std::optional(true));
    QCOMPARE(fixture.defaults->stringValue(QStringLiteral("tabCleanupApproval")),
             std::optional(QStringLiteral("immediate")));
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("analyticsEnabled")), std::optional(false));
    QVERIFY(!model.analytics().accumulator().enabled());

    // Switching clipboard offers off asks the shell to remove a copied-link offer.
    int dismissed = 0;
    // The shell installs this hook; here it only counts calls, so the test can see when the model
    // asks for the notice to go.
    model.dismissClipboardNotice = [&] { ++dismissed; };
    // Switching on never calls the hook; only the switch to off does, and that switch also stops
    // the clipboard watcher and stores false.
    model.setClipboardEnabled(true);
    QCOMPARE(dismissed, 0);
    QVERIFY(model.clipboard().isRunning());
    model.setClipboardEnabled(false);
    QCOMPARE(dismissed, 1);
    QVERIFY(!model.clipboard().isRunning());
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("clipboardEnabled")), std::optional(false));
}

void ModelStartup::shortcutsFromStoredAndLegacyKeys()
{
    // Each shortcut is built from a key code, a modifier mask and a display letter; the test only
    // compares them back for equality.
    const CaptureShortcut noteShortcut{45, 0x300, QStringLiteral("N")};
    const CaptureShortcut legacy{12, 0x100, QStringLiteral("Q")};
    {
        ModelFixture fixture;
        // The new-format map holds only a note entry, so quick comes from the older
        // single-shortcut key and every other action takes its default, giving six entries and six
        // registered hot keys.
        fixture.defaults->setData(QStringLiteral("captureShortcuts"),
                                  CaptureShortcutMap::encode({{CaptureAction::note, noteShortcut}}));
        fixture.defaults->setData(QStringLiteral("captureShortcut"),
                                  QJsonDocument(legacy.toJson()).toJson(QJsonDocument::Compact));
        AppModel& model = fixture.start();
        QCOMPARE(model.shortcuts().value(CaptureAction::note), noteShortcut);
        QCOMPARE(model.shortcuts().value(CaptureAction::quick), legacy);
        QCOMPARE(model.shortcuts().value(CaptureAction::search),
                 CaptureActions::defaultShortcut(CaptureAction::search));
        QCOMPARE(model.shortcuts().size(), 6);
        QCOMPARE(fixture.hotKeys->registeredCount(), 6);
    }
    {
        // The legacy key is ignored when the map has a quick entry; undecodable data is missing.
        ModelFixture fixture;
        fixture.defaults->setData(QStringLiteral("captureShortcuts"),
                                  CaptureShortcutMap::encode({{CaptureAction::quick, noteShortcut}}));
        fixture.defaults->setData(QStringLiteral("captureShortcut"),
                                  QJsonDocument(legacy.toJson()).toJson(QJsonDocument::Compact));
        // Both keys are stored here, yet the map's own quick entry wins over the legacy value.
        QCOMPARE(fixture.start().shortcuts().value(CaptureAction::quick), noteShortcut);
    }
    {
        ModelFixture fixture;
        // Text that isn't valid JSON counts as missing, so quick falls back to its default
        // shortcut.
        fixture.defaults->setData(QStringLiteral("captureShortcuts"), QByteArray("{not json"));
        QCOMPARE(fixture.start().shortcuts().value(CaptureAction::quick),
                 CaptureActions::defaultShortcut(CaptureAction::quick));
    }
}

void ModelStartup::firstStartWithoutLibraryFile()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // An absent library file yields an empty Library with no error and no load failure, and the
    // onboarding tour is shown.
    QCOMPARE(model.library(), Library());
    QVERIFY(!model.error());
    QVERIFY(!model.loadFailed());
    QVERIFY(model.showingOnboarding());
    QVERIFY(!model.onboardingCompleted());
    QVERIFY(!QFile::exists(fixture.libraryPath)); // loading writes nothing

    // completeOnboarding hides the tour and stores hasCompletedOnboarding, so a later start with
    // that flag set (the returning fixture) skips the tour.
    model.completeOnboarding();
    QVERIFY(model.onboardingCompleted());
    QVERIFY(!model.showingOnboarding());
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("hasCompletedOnboarding")), std::optional(true));

    ModelFixture returning;
    returning.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
    QVERIFY(!returning.start().showingOnboarding());
}

void ModelStartup::damagedLibraryStartsReadOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row must fail to load: truncated JSON, an unsupported version, a link without an id,
    // and an otherwise valid object whose x value nests 100,000 arrays deep.
    QTest::newRow("not JSON") << QByteArray("{\"links\": [");
    QTest::newRow("version 2") << QByteArray(
        "{\"collections\": [\"Inbox\"], \"links\": [], \"version\": 2}");
    QTest::newRow("link without id") << QByteArray(
        "{\"collections\": [], \"links\": [{\"url\": \"https://a.example\"}], \"version\": 1}");
    QTest::newRow("nested 100,000 deep") << QByteArray(
        "{\"collections\": [], \"links\": [], \"version\": 1, \"x\": ")
        + QByteArray(100000, '[') + QByteArray(100000, ']') + '}';
}

void ModelStartup::damagedLibraryStartsReadOnly()
{
    QFETCH(QByteArray, bytes);
    ModelFixture fixture;
    fixture.writeLibraryBytes(bytes);
    // Onboarding is stored as not completed, so it is the read-only state, not the flag, that
    // suppresses the tour and reports onboarding as completed below.
    fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), false);
    AppModel& model = fixture.start();

    QVERIFY(model.loadFailed());
    QCOMPARE(model.library(), Library());
    QVERIFY(model.error());
    // The message must begin with this exact text, including the library path; QVERIFY2 prints the
    // actual message when the prefix doesn't match.
    QVERIFY2(model.error()->startsWith(
                 QStringLiteral("Your saved library couldn’t be opened. The original file has been "
                                "kept untouched at ")
                 + fixture.libraryPath + QStringLiteral(". Restore a valid backup there, then restart Tuckery. ")),
             qPrintable(*model.error()));
    QVERIFY(model.error()->size() > 140); // ends with the reason
    QVERIFY(!model.showingOnboarding());  // no tour over a broken library
    QVERIFY(model.onboardingCompleted());

    // The same refusal text is expected from every write path tried below; each check clears the
    // alert first, so a stale message can't satisfy the comparison.
    const QString refusal = QStringLiteral("Your library couldn’t be opened. Restore a valid backup "
                                           "and restart Tuckery. Your original file is unchanged.");
    // Every change from the library window is refused in the alert…
    model.setError(std::nullopt);
    // add returns false in the read-only state and sets the refusal as the alert.
    QVERIFY(!model.add(QStringLiteral("https://a.example/x"), QStringLiteral("A"),
                       QStringLiteral("Inbox"), {}, {}));
    QCOMPARE(model.error(), std::optional(refusal));
    // …and every save from a capture path as a notice.
    QSignalSpy toasts(&model, &AppModel::toastChanged);
    // The capture path finishes asynchronously, so a URL is put on the pasteboard and the test
    // polls up to 30 seconds for the toast, which carries the refusal as an error notice.
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("https://copied.example/page"));
    model.saveCurrentClipboard();
    QVERIFY(QTest::qWaitFor([&] { return model.toast().has_value(); }, 30000));
    QCOMPARE(model.toast()->title, QStringLiteral("Couldn’t save your tab"));
    QCOMPARE(model.toast()->message, refusal);
    QVERIFY(model.toast()->isError);

    // Export would overwrite the chosen backup with the empty library: refused as well.
    const QString backup = fixture.dir.filePath(QStringLiteral("good-backup.json"));
    QFile good(backup);
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write("precious");
    good.close();
    fixture.exportChoice = backup;
    model.setError(std::nullopt);
    model.exportLibrary();
    QCOMPARE(model.error(), std::optional(refusal));
    QVERIFY(good.open(QIODevice::ReadOnly));
    QCOMPARE(good.readAll(), QByteArray("precious"));

    // Last check that no step above rewrote the damaged library file.
    QCOMPARE(fixture.libraryBytes(), bytes); // byte for byte
}

void ModelStartup::missingDataFolderStartsReadOnly()
{
    ModelFixture fixture;
    // An empty library path leaves startup nowhere to read or write the library; the model must
    // still start, but read-only with an error.
    fixture.libraryPath.clear();
    AppModel& model = fixture.start();
    QVERIFY(model.loadFailed());
    QVERIFY(model.error());
    QVERIFY(!model.add(QStringLiteral("https://a.example/"), QString(), QStringLiteral("Inbox"), {}, {}));
    // desktop.json in the fixture folder is still present, and no library.json appears relative to
    // the working directory, so the empty path is never resolved to a relative file name.
    QVERIFY(QDir(fixture.dir.path()).entryList(QDir::Files).contains(QStringLiteral("desktop.json")));
    QVERIFY(!QFile::exists(QStringLiteral("library.json")));
    QVERIFY(!QFile::exists(QStringLiteral("Tuckery/library.json")));
}

void ModelStartup::usageCountingFollowsTheSetting()
{
    ModelFixture counting;
    // With default settings the app-open event is counted once during startup; with
    // analyticsEnabled stored as false the count stays 0.
    QCOMPARE(counting.start().analytics().accumulator().count(UsageEvent::appOpened), 1);

    ModelFixture off;
    off.defaults->setBool(QStringLiteral("analyticsEnabled"), false);
    QCOMPARE(off.start().analytics().accumulator().count(UsageEvent::appOpened), 0);
}

void ModelStartup::archiveUndoMessage()
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // message() takes singular or plural from the number of ids and the verb from the flag: {a}
    // with true gives 1 link archived, {a, b} with false gives 2 links restored.
    QCOMPARE((AppModel::ArchiveUndo{{a}, true}.message()), QStringLiteral("1 link archived"));
    QCOMPARE((AppModel::ArchiveUndo{{a, b}, false}.message()), QStringLiteral("2 links restored"));
}

void ModelStartup::newDraftsSelectEverything()
{
    const QList<SavedLink> links{ModelFixture::link("https://a.example/", "A"),
                                 ModelFixture::link("https://b.example/", "B")};
    // Building a draft from links selects every link's id, and each draft gets its own id even
    // when built from the same links.
    const TabSelectionDraft first(links);
    const TabSelectionDraft second(links);
    QCOMPARE(first.selected, (QSet<QUuid>{links[0].id, links[1].id}));
    QVERIFY(first.id != second.id);
}

// QTEST_MAIN supplies main() for this test object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ModelStartup)
#include "tst_ModelStartup.moc"
