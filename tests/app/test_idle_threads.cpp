// The panel, run as a user runs it (offscreen), while it opens and idles:
// painting its window leaves at most one of Qt's pooled threads behind, where
// the painter would otherwise have grown the pool to a thread per core.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

// The tasks of the process named as Qt names its pool's threads.
int pooledThreads(qint64 pid)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)")
            ++count;
    }
    return count;
}

} // namespace

class TestIdleThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void atMostOnePooledThread()
    {
        QProcess panel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        panel.setProcessEnvironment(environment);
        panel.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelk")), {});
        QVERIFY(panel.waitForStarted());

        // Watched until a second after the first pooled thread (the first
        // paint), or for 10 s on a machine too busy to paint that soon.
        int most = 0;
        QElapsedTimer watch;
        watch.start();
        qint64 until = 10000;
        while (watch.elapsed() < until && panel.state() == QProcess::Running) {
            const int now = pooledThreads(panel.processId());
            if (now > 0 && most == 0)
                until = watch.elapsed() + 1000;
            most = std::max(most, now);
            QTest::qWait(20);
        }
        const bool ran = panel.state() == QProcess::Running;
        panel.terminate();
        if (!panel.waitForFinished(10000))
            panel.kill();
        QVERIFY2(ran, qPrintable(QString::fromLocal8Bit(panel.readAllStandardError())));
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("%1 pooled threads").arg(most)));
    }
};

QTEST_GUILESS_MAIN(TestIdleThreads)
#include "test_idle_threads.moc"
