// Ends the program as soon as its main window has been drawn for the first
// time: loaded into it (LD_PRELOAD) by scripts/bench, which times the whole
// run and its memory, so that the figure is the time from exec to the first
// complete frame. It brings nothing but what the desktop view loads anyway.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

class FirstFrame : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget != nullptr && widget->window()->objectName() == "MainWindow" && !ending_) {
            ending_ = true;
            // Posted behind the paint in progress: it runs once the whole
            // window is drawn and on the screen.
            QTimer::singleShot(0, [] { _exit(0); });
        }
        return false;
    }

  private:
    bool ending_ = false;
};

void Start() {
    QCoreApplication::instance()->installEventFilter(new FirstFrame);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
