#include <QTest>
class TestViews : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestViews)
#include "test_views.moc"
