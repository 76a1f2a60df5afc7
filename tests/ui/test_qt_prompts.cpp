// The production prompts, driven while their box is open.
#include "ui/qt_prompts.h"

#include "engine/library_engine.h"
#include "ui/screen_fit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zelk;

namespace {

// Runs `check` on the modal box as soon as it is open, then closes it.
void whileOpen(std::function<void(QWidget&)> check, std::function<void(QWidget&)> close)
{
    // The prompts block in their own event loop, so the check has to be queued before the prompt
    // is called; the timer then fires inside that loop. Both functions are captured by copy
    // because whileOpen has returned by then. What they capture by reference stays alive, since
    // the caller is still waiting in the prompt.
    QTimer::singleShot(0, qApp, [check, close] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        // A failed check returns from `check` alone, so `close` still runs and the prompt does not
        // stay open for good.
        check(*box);
        close(*box);
    });
}

} // namespace

// Tests QtPrompts through real boxes. A test first queues its checks and the closing action with
// whileOpen, then calls the prompt, which returns once the box is closed, and last compares the
// answer. Values needed after that are copied out while the box is open.
class TestQtPrompts : public QObject {
    Q_OBJECT
    // The user's configuration folder while this test runs, set before any
    // chooser opens (Qt reads it once).
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // QTest runs initTestCase before the other tests, which puts this ahead of the first
        // chooser. The folder is a member so that it outlives them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // Qt's chooser would keep its history of folders in the user's
    // QtProject.conf; the panel keeps no file.
    void chooserWritesNoSettingsFile()
    {
        QtPrompts prompts;
        whileOpen([](QWidget&) {}, [](QWidget& chooser) { static_cast<QDialog&>(chooser).reject(); });
        QCOMPARE(prompts.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)")), QString());
        // Hidden entries are listed too, so a dot file would also fail the test.
        QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The prompt captions the text box; the answer is what the user types.
    void inputBoxAskedAndAnswered()
    {
        QtPrompts prompts;
        whileOpen(
            [](QWidget& box) {
                QCOMPARE(box.windowTitle(), QStringLiteral("Load Plant"));
                auto* label = box.findChild<QLabel*>();
                auto* edit = box.findChild<QLineEdit*>();
                QVERIFY(label && edit);
                QCOMPARE(label->text(), QStringLiteral("Enter name of plant file to load"));
                QCOMPARE(label->buddy(), edit); // screen readers name the box by its prompt
                QCOMPARE(edit->text(), QStringLiteral("File Name?"));
                // The text box has the focus from the start, so the user can type without
                // clicking.
                QCOMPARE(box.focusWidget(), edit);
                const QScreen* screen = box.screen();
                // Measured from the corner of the box's own screen, which need not be at 0, 0 when
                // there are several.
                const QPoint offset = box.pos() - screen->geometry().topLeft();
                // The position is given in 1440ths of an inch and follows the screen's resolution:
                // at 96 dots per inch, 500 becomes 33 pixels and 700 becomes 47.
                QCOMPARE(offset.x(), qRound(500 * screen->logicalDotsPerInchX() / 1440.0));
                QCOMPARE(offset.y(), qRound(700 * screen->logicalDotsPerInchY() / 1440.0));
                QTest::keyClicks(edit, QStringLiteral("plant.txt")); // replaces the preset
            },
            [](QWidget& box) { QTest::keyClick(box.findChild<QLineEdit*>(), Qt::Key_Return); });
        // Blocks until the Return key queued above accepts the box.
        QCOMPARE(prompts.askFileName(QStringLiteral("Enter name of plant file to load"), QStringLiteral("Load Plant"),
                                     QStringLiteral("File Name?"), FileKind::PlantToLoad),
                 QStringLiteral("plant.txt"));
    }

    void cancelAnswersEmpty()
    {
        QtPrompts prompts;
        whileOpen([](QWidget&) {}, [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        // The preset is not empty on purpose: answering with the box's text after a cancel would
        // give .txt and fail here.
        QCOMPARE(prompts.askFileName(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral(".txt"),
                                     FileKind::TextLog),
                 QString());
    }

    // Browse… opens a chooser for the box's kind of file, in the current
    // directory; the absolute path chosen goes into the text box, and OK
    // answers it.
    void browsePutsTheChosenPathInTheTextBox_data()
    {
        // The kind travels as an int and is cast back to FileKind at the call.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("toOpen");
        QTest::newRow("plant to load") << int(FileKind::PlantToLoad) << "Plant files (*.txt)" << true;
        QTest::newRow("plant to save") << int(FileKind::PlantToSave) << "Plant files (*.txt)" << false;
        QTest::newRow("port map to load") << int(FileKind::PortMapToLoad) << "Port maps (*.prt)" << true;
        QTest::newRow("port map to save") << int(FileKind::PortMapToSave) << "Port maps (*.prt)" << false;
        // Logs are written, so like the two save kinds they need a chooser that accepts a name not
        // there yet.
        QTest::newRow("info or critical log") << int(FileKind::TextLog) << "Log files (*.txt)" << false;
        QTest::newRow("IO log") << int(FileKind::CsvLog) << "CSV logs (*.csv)" << false;
    }
    void browsePutsTheChosenPathInTheTextBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, filter);
        QFETCH(bool, toOpen);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The current directory belongs to the whole process, so it is kept here and put back once
        // the prompt has answered.
        const QString saved = QDir::currentPath();
        QDir::setCurrent(folder.path());
        // A chooser in ExistingFile mode accepts only a file that is there, so the loading kinds
        // need one to pick.
        QFile existing(folder.filePath(QStringLiteral("chosen.file")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        QtPrompts prompts;
        QString chosenText;
        whileOpen(
            [&](QWidget& box) {
                auto* browse = box.findChild<QPushButton*>(QStringLiteral("BrowseBtn"));
                QVERIFY(browse);
                QCOMPARE(browse->text(), QStringLiteral("Browse…"));
                QVERIFY(!browse->accessibleName().isEmpty());
                // Cancelled first: the text box keeps its text.
                whileOpen([](QWidget&) {}, [](QWidget& chooser) { static_cast<QDialog&>(chooser).reject(); });
                // click() returns only after the chooser it opens has closed, so the next line
                // already sees the outcome. The chooser's own check had to be queued before it,
                // just as for the outer box.
                browse->click();
                QCOMPARE(box.findChild<QLineEdit*>()->text(), QStringLiteral("File Name?"));

                // Second round on the same box: this time the chooser is accepted.
                whileOpen(
                    [&](QWidget& widget) {
                        auto* chooser = qobject_cast<QFileDialog*>(&widget);
                        QVERIFY(chooser);
                        // The chooser takes the box's title, not its prompt.
                        QCOMPARE(chooser->windowTitle(), QStringLiteral("Title"));
                        QCOMPARE(chooser->directory().absolutePath(), QDir::currentPath());
                        // The filter for the kind comes first, which makes it the one preselected;
                        // the second lets the user reach files with other endings.
                        QCOMPARE(chooser->nameFilters(), QStringList({filter, QStringLiteral("All files (*)")}));
                        QCOMPARE(chooser->acceptMode(), toOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
                        QCOMPARE(chooser->fileMode(), toOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
                        // An existing file to read; a new one to write, which asks no question.
                        chooser->selectFile(toOpen ? QStringLiteral("chosen.file") : QStringLiteral("new.file"));
                    },
                    [](QWidget& chooser) { static_cast<QDialog&>(chooser).accept(); });
                browse->click();
                // Copied out now, because the text box cannot be counted on once the prompt has
                // returned.
                chosenText = box.findChild<QLineEdit*>()->text();
            },
            [](QWidget& box) { QTest::keyClick(box.findChild<QLineEdit*>(), Qt::Key_Return); });
        const QString answer = prompts.askFileName(QStringLiteral("Prompt"), QStringLiteral("Title"),
                                                   QStringLiteral("File Name?"), FileKind(kind));
        // Put back before the comparisons, which leave the test when they fail, and before the
        // temporary folder is deleted.
        QDir::setCurrent(saved);
        // Only a bare name was selected, so the full path shows that the chooser's folder was
        // added to it.
        QCOMPARE(chosenText, QDir(folder.path()).absoluteFilePath(toOpen ? QStringLiteral("chosen.file")
                                                                          : QStringLiteral("new.file")));
        // OK hands back the text box's content unchanged.
        QCOMPARE(answer, chosenText);
    }

    void saveFileChooserStartsHereAndAnswersAbsolutePath()
    {
        QtPrompts prompts;
        whileOpen(
            [](QWidget& widget) {
                auto* chooser = qobject_cast<QFileDialog*>(&widget);
                QVERIFY(chooser);
                QCOMPARE(chooser->windowTitle(), QStringLiteral("Save Image"));
                QCOMPARE(chooser->acceptMode(), QFileDialog::AcceptSave);
                QCOMPARE(chooser->directory().absolutePath(), QDir::currentPath());
                // The caller's filter stands alone here; no entry for all files is added, unlike
                // behind the Browse button.
                QCOMPARE(chooser->nameFilters(), QStringList{QStringLiteral("PNG images (*.png)")});
                chooser->selectFile(QStringLiteral("trend.png"));
            },
            [](QWidget& box) { static_cast<QDialog&>(box).accept(); });
        // The bare name trend.png comes back as a path in the current directory.
        QCOMPARE(prompts.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)")),
                 QDir::current().absoluteFilePath(QStringLiteral("trend.png")));

        // Uses the same prompts object a second time: the earlier choice must not leak into the
        // answer of a cancelled chooser.
        whileOpen([](QWidget&) {}, [](QWidget& box) { static_cast<QDialog&>(box).reject(); });
        QCOMPARE(prompts.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)")), QString());
    }

    void boxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        // An error and a notice differ in title and icon only; text, owner and the single OK
        // button are checked alike for both.
        QTest::newRow("error") << true << "ERROR" << int(QMessageBox::Critical);
        QTest::newRow("notice") << false << "ZELK" << int(QMessageBox::NoIcon);
    }
    void boxes()
    {
        QFETCH(bool, error);
        QFETCH(QString, title);
        QFETCH(int, icon);
        // Declared before the prompts that point to it, so it is destroyed after them.
        QWidget mainWindow;
        mainWindow.show();
        QtPrompts prompts(&mainWindow);
        whileOpen(
            [&](QWidget& widget) {
                auto& box = static_cast<QMessageBox&>(widget);
                QCOMPARE(box.parentWidget(), &mainWindow); // owned by the main window, not the active one
                QCOMPARE(box.windowTitle(), title);
                QCOMPARE(box.text(), QStringLiteral("Error Getting Plant"));
                QCOMPARE(int(box.icon()), icon);
                QCOMPARE(box.standardButtons(), QMessageBox::Ok);
            },
            [](QWidget& box) { static_cast<QMessageBox&>(box).accept(); });
        if (error)
            prompts.showError(QStringLiteral("Error Getting Plant"));
        else
            prompts.showNotice(QStringLiteral("Error Getting Plant"));
    }

    // The reason arrives while the box is open; only the first news counts,
    // and it is shown as plain text, as the engine wrote it.
    void refusalShowsTheFirstReasonThatArrives_data()
    {
        // Carried as an int and cast back to BoxStyle where the box is opened.
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << int(BoxStyle::Error) << "ERROR" << int(QMessageBox::Critical);
        QTest::newRow("notice") << int(BoxStyle::Notice) << "ZELK" << int(QMessageBox::NoIcon);
    }
    void refusalShowsTheFirstReasonThatArrives()
    {
        QFETCH(int, style);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QWidget mainWindow;
        mainWindow.show();
        QtPrompts prompts(&mainWindow);
        // Holds markup on purpose: a label left to detect the format itself could take it for rich
        // text and hide the tags.
        const QString reason = QStringLiteral("Cannot load plant: <b>x.txt</b> is not a regular file");
        whileOpen(
            [&](QWidget& widget) {
                auto& box = static_cast<QMessageBox&>(widget);
                QCOMPARE(box.parentWidget(), &mainWindow);
                QCOMPARE(box.windowTitle(), title);
                QCOMPARE(int(box.icon()), icon);
                QCOMPARE(box.text(), QStringLiteral("Error Loading Plant from file x.txt"));
                // The box opens without a reason, so what appears below can only come from the
                // calls that follow.
                QCOMPARE(box.informativeText(), QString());
                // Called on the same object whose showRefusal is still waiting, the way news
                // arrives while the user reads the box.
                prompts.criticalMessagesArrived(reason);
                prompts.criticalMessagesArrived(QStringLiteral("a later message"));
                // Checked after both calls, so a second message that replaced or extended the
                // first would fail.
                QCOMPARE(box.informativeText(), reason);
                // This is Qt's internal name for the label, which exists only once there is an
                // informative text; hence the search comes after the reason has arrived.
                auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                QVERIFY(detail);
                QCOMPARE(detail->textFormat(), Qt::PlainText);
            },
            [](QWidget& box) { static_cast<QMessageBox&>(box).accept(); });
        prompts.showRefusal(QStringLiteral("Error Loading Plant from file x.txt"), BoxStyle(style));
        prompts.criticalMessagesArrived(QStringLiteral("after the box closed")); // no box to give it to
    }

    // The loader's refusal of a library with none of the routines: the 40
    // names are the box's details, so the box, with them shown or not,
    // opens whole on a small screen and at 200 % of a large one.
    void errorWithDetailsFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768);
        // Sizes are in logical pixels, so doubling the scale halves 1920 x 1080 to 960 x 540.
        QTest::newRow("1920 x 1080 at 200 %") << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540);
    }
    void errorWithDetailsFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, screen);
        // Filled in by hand, so no library has to be loaded to get the longest list of missing
        // routines.
        LoadOutcome outcome;
        outcome.Problem = LoadProblem::NoRoutines;
        outcome.File = QStringLiteral("/usr/lib/x86_64-linux-gnu/zelk/libPlexa.so");
        for (int i = 0; i < EngineRoutineCount; ++i)
            outcome.Missing << QString::fromLatin1(routineName(static_cast<Routine>(i)));
        // The limit comes from the row's rectangles, not from the screen the test happens to run
        // on.
        const QSize room = roomForWindow(available, screen);
        QtPrompts prompts;
        whileOpen(
            [&](QWidget& widget) {
                auto& box = static_cast<QMessageBox&>(widget);
                QCOMPARE(box.windowTitle(), QStringLiteral("ERROR"));
                QCOMPARE(box.icon(), QMessageBox::Critical);
                QCOMPARE(box.text(), outcome.message());
                // The details hold one routine name per line, in the order they were added.
                QCOMPARE(box.detailedText().split(QLatin1Char('\n')), outcome.Missing);
                QVERIFY2(box.width() <= room.width() && box.height() <= room.height(),
                         qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
                QPushButton* showDetails = nullptr;
                // Found by the start of its text, since Qt creates this button itself and ends the
                // text with dots.
                for (QPushButton* button : box.findChildren<QPushButton*>())
                    if (button->text().startsWith(QLatin1String("Show Details")))
                        showDetails = button;
                QVERIFY(showDetails);
                showDetails->click();
                // Applies the larger size that the opened details ask for at once, so the second
                // measurement does not see the old one.
                box.adjustSize();
                QVERIFY2(box.width() <= room.width() && box.height() <= room.height(),
                         qPrintable(QStringLiteral("shown: %1 x %2").arg(box.width()).arg(box.height())));
            },
            [](QWidget& box) { static_cast<QMessageBox&>(box).accept(); });
        prompts.showErrorWithDetails(outcome.message(), outcome.details());
    }

    // An error box of the panel's own takes no reason from the engine.
    void plainErrorTakesNoReason()
    {
        QtPrompts prompts;
        whileOpen(
            [&](QWidget& widget) {
                // Arrives while the box is open, just as for a refusal, but a box from showError
                // must stay without an informative text.
                prompts.criticalMessagesArrived(QStringLiteral("unrelated"));
                QCOMPARE(static_cast<QMessageBox&>(widget).informativeText(), QString());
            },
            [](QWidget& box) { static_cast<QMessageBox&>(box).accept(); });
        prompts.showError(InvalidNumberEntry);
    }
};

// Creates a full QApplication, which the widgets and their modal loops need.
QTEST_MAIN(TestQtPrompts)
#include "test_qt_prompts.moc"
