// The floor for the start-up benchmark: a Qt Widgets hello world that prints the CLOCK_MONOTONIC
// time of its window's first paint (nanoseconds) and ends, as startup_probe does for the program.
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <cstdio>
#include <ctime>

namespace {

class Hello : public QLabel
{
public:
    Hello() : QLabel(QStringLiteral("Hello")) { resize(624, 360); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Hello hello;
    hello.show();
    return app.exec();
}
