// The anchors of the idle-memory benchmark: a bare Qt Widgets window and
// nothing else, shown and left idle until it is told to end; with the
// argument "label", the same window showing one line of text, which brings
// in what every window that draws text pays for (the font database, a font
// file, shaping and rasterising).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    if (QCoreApplication::arguments().contains(QStringLiteral("label")))
        new QLabel(QStringLiteral("Start"), &window);
    window.show();
    return app.exec();
}
