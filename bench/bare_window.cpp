// The anchor of the idle-memory benchmark: a bare Qt Widgets window and
// nothing else, shown and left idle until it is told to end.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
