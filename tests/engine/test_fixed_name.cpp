/*
 * Checks how a text is laid into a nine-byte field and how it is read back out. QTest runs each
 * test slot once per row of the _data slot that shares its name. Writing is compared over the
 * whole field, padding included, while reading has to stop at the first NUL or at the field's end.
 */
#include "engine/fixed_name.h"

#include <QTest>

using namespace zelk;

// QTest carries the cells of a row as QVariants, so the enum has to be a known metatype.
Q_DECLARE_METATYPE(zelk::NameForm)

class TestFixedName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void write_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<NameForm>("form");
        QTest::addColumn<QByteArray>("bytes");
        const auto T = NameForm::Terminated;
        const auto B = NameForm::Bare;
        // The length is given because the bytes hold a NUL: built from the literal alone, the
        // array would end after u1 and lose the six spaces behind it.
        QTest::newRow("u1 terminated") << "u1" << T << QByteArray("u1\0      ", 9);
        QTest::newRow("u1 bare") << "u1" << B << QByteArray("u1       ", 9);
        QTest::newRow("empty terminated") << "" << T << QByteArray("\0        ", 9);
        QTest::newRow("empty bare") << "" << B << QByteArray("         ", 9);
        QTest::newRow("3 chars terminated") << "abc" << T << QByteArray("abc\0     ", 9);
        QTest::newRow("8 chars terminated") << "abcdefgh" << T << QByteArray("abcdefgh\0", 9);
        QTest::newRow("8 chars bare") << "abcdefgh" << B << QByteArray("abcdefgh ", 9);
        // Nine characters fill the field, so Terminated has no room for its NUL and gives the same
        // bytes as Bare.
        QTest::newRow("9 chars terminated") << "abcdefghi" << T << QByteArray("abcdefghi", 9);
        QTest::newRow("9 chars bare") << "abcdefghi" << B << QByteArray("abcdefghi", 9);
        QTest::newRow("12 chars cut") << "abcdefghijkl" << T << QByteArray("abcdefghi", 9);
        QTest::newRow("latin-1 kept") << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << B
                                      << QByteArray("\xE9t\xE9      ", 9);
        QTest::newRow("outside latin-1") << QString::fromUtf8("\xCE\xA9x") << T << QByteArray("?x\0      ", 9);
        // In UTF-16 this character is a surrogate pair, two QChars, yet it has to become one
        // question mark.
        QTest::newRow("astral is one char") << QString::fromUtf8("\xF0\x9F\x98\x80z") << T
                                            << QByteArray("?z\0      ", 9);
    }
    void write()
    {
        QFETCH(QString, text);
        QFETCH(NameForm, form);
        QFETCH(QByteArray, bytes);
        const FixedName name = toFixedName(text, form);
        QCOMPARE(QByteArray(name.Bytes, NameWidth), bytes);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("up to the NUL") << QByteArray("u\0       ", 9) << "u";
        // Padding is not trimmed, so a Bare name reads back with its spaces.
        QTest::newRow("trailing spaces kept") << QByteArray("AI0      ", 9) << "AI0      ";
        QTest::newRow("nine, no NUL") << QByteArray("abcdefghi", 9) << "abcdefghi";
        QTest::newRow("leading NUL") << QByteArray("\0bc      ", 9) << "";
        QTest::newRow("latin-1 byte") << QByteArray("\xE9\0       ", 9) << QString::fromUtf8("\xC3\xA9");
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        FixedName name;
        std::memcpy(name.Bytes, bytes.constData(), NameWidth);
        QCOMPARE(fixedText(name), shown);
    }

    // A message that fills its field has no NUL: reading stops at the field.
    void fullMessageField()
    {
        LogMessage message;
        std::memset(message.MsgText, 'x', sizeof message.MsgText);
        QCOMPARE(fixedText(message.MsgText, MsgTextWidth), QString(MsgTextWidth, QLatin1Char('x')));
    }
};

QTEST_APPLESS_MAIN(TestFixedName)
#include "test_fixed_name.moc"
