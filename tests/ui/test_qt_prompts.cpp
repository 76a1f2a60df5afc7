// The production prompts, driven while their box is open.
#include "ui/qt_prompts.h"

#include <QApplication>
#include <QDir>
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
    QTimer::singleShot(0, qApp, [check, close] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        check(*box);
        close(*box);
    });
}

} // namespace

class TestQtPrompts : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
                const QScreen* screen = box.screen();
                const QPoint offset = box.pos() - screen->geometry().topLeft();
                QCOMPARE(offset.x(), qRound(500 * screen->logicalDotsPerInchX() / 1440.0));
                QCOMPARE(offset.y(), qRound(700 * screen->logicalDotsPerInchY() / 1440.0));
                edit->setText(QStringLiteral("plant.txt"));
            },
            [](QWidget& box) { static_cast<QDialog&>(box).accept(); });
        QCOMPARE(prompts.askText(QStringLiteral("Enter name of plant file to load"), QStringLiteral("Load Plant"),
                                 QStringLiteral("File Name?")),
                 QStringLiteral("plant.txt"));
    }

    void cancelAnswersEmpty()
    {
        QtPrompts prompts;
        whileOpen([](QWidget&) {}, [](QWidget& box) { static_cast<QDialog&>(box).reject(); });
        QCOMPARE(prompts.askText(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral(".txt")), QString());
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
                QCOMPARE(chooser->nameFilters(), QStringList{QStringLiteral("PNG images (*.png)")});
                chooser->selectFile(QStringLiteral("trend.png"));
            },
            [](QWidget& box) { static_cast<QDialog&>(box).accept(); });
        QCOMPARE(prompts.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)")),
                 QDir::current().absoluteFilePath(QStringLiteral("trend.png")));

        whileOpen([](QWidget&) {}, [](QWidget& box) { static_cast<QDialog&>(box).reject(); });
        QCOMPARE(prompts.askSaveFileName(QStringLiteral("Save Image"), QStringLiteral("PNG images (*.png)")), QString());
    }

    void boxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << true << "ERROR" << int(QMessageBox::Critical);
        QTest::newRow("notice") << false << "ZELK" << int(QMessageBox::NoIcon);
    }
    void boxes()
    {
        QFETCH(bool, error);
        QFETCH(QString, title);
        QFETCH(int, icon);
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
};

QTEST_MAIN(TestQtPrompts)
#include "test_qt_prompts.moc"
