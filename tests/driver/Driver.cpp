// A scripted user inside the real program. Loaded as a Qt generic plugin
// (QT_QPA_GENERIC_PLUGINS=orvdriver), it reads its steps from ORV_DRIVE,
// one per line or separated by ";", and works through them while the
// program runs, through the windows alone, as a user would:
//
//   main                 wait until the main window shows, the splash gone
//   shown NAME           wait until the window NAME is visible
//   hidden NAME          wait until the window NAME is hidden
//   click NAME           click the button NAME
//   type NAME TEXT       type TEXT into the editable list NAME
//   pick NAME INDEX      choose item INDEX of the list NAME
//   items NAME           print the items of the list NAME
//   popup NAME           open the list NAME's drop-down
//   text NAME TEXT       wait until the label NAME's text holds TEXT
//   drag NAME DX         drag the control NAME DX pixels to the side
//   dialog               wait for a file dialog and print its caption
//   choose PATH          choose PATH in the open file dialog
//   drop PATH            drop the file PATH onto the main window
//   rows N               wait until the source list has N rows
//   play ROW             double-click row ROW of the source list
//   file PATH            wait until PATH exists
//   remove PATH          delete the file PATH, as if it had vanished
//   shot NAME FILE       save the screen's picture of the window NAME
//   modal FILE           wait for a modal window; save its picture
//   dismiss              close the modal window as its Cancel or Esc would
//   pause MS             let MS milliseconds pass
//
// Each step is printed as "driver: <step>" when done. A step that cannot be
// done within 30 s prints "driver: failed: <step>: <why>" and ends the
// program with status 3.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <cstdio>

namespace {

constexpr int kTickMs = 50;
constexpr int kStepLimitMs = 30000;

void Say(const QString& text) {
    std::printf("driver: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

QWidget* FindVisible(const QString& name) {
    QWidget* hidden = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() != name) continue;
        if (widget->isVisible()) return widget;
        hidden = widget;
    }
    return hidden;
}

QWidget* FindWindow(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) return widget;
    return nullptr;
}

QFileDialog* VisibleFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QTreeView* SourceList() {
    return qobject_cast<QTreeView*>(FindVisible("dxTreeSourceFileInfo"));
}

class TDriver : public QObject {
  public:
    explicit TDriver(const QString& script) {
        for (QString step : script.split(QRegularExpression("[;\n]"))) {
            step = step.trimmed();
            if (!step.isEmpty()) steps_ << step;
        }
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(kTickMs);
        clock_.start();
    }

  private:
    // One step per tick, from the event loop; a click that opens a modal
    // window is queued, so the next steps run inside that window's own loop.
    void Tick() {
        while (next_ < steps_.size()) {
            const QString step = steps_[next_];
            QString why;
            if (!Done(step, why)) {
                if (!why.isEmpty() || clock_.elapsed() > kStepLimitMs) {
                    Say("failed: " + step + ": " + (why.isEmpty() ? "timed out" : why));
                    timer_.stop();
                    QCoreApplication::exit(3);
                }
                return;
            }
            Say(step);
            ++next_;
            clock_.restart();
            // The next step waits for the next tick, so that what this one
            // queued (a click) has happened first.
            if (next_ < steps_.size()) return;
        }
        timer_.stop();
    }

    // Whether the step is done; why is set when it never can be.
    bool Done(const QString& step, QString& why) {
        const QString command = step.section(' ', 0, 0);
        const QString name = step.section(' ', 1, 1);
        const QString rest = step.section(' ', 2);
        const QString argument = step.section(' ', 1);
        if (command == "main") {
            QWidget* main = FindWindow("FrmMainForm");
            QWidget* splash = FindWindow("FrmFlashForm");
            auto* title = qobject_cast<QLabel*>(FindVisible("lblTitle"));
            return main && main->isVisible() && (!splash || !splash->isVisible()) && title &&
                   !title->text().isEmpty();
        }
        if (command == "shown" || command == "hidden") {
            QWidget* window = FindWindow(name);
            return window && window->isVisible() == (command == "shown");
        }
        if (command == "click") {
            auto* button = qobject_cast<QAbstractButton*>(FindVisible(name));
            if (!button || !button->isVisible() || !button->isEnabled()) return false;
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            return true;
        }
        if (command == "type") {
            auto* list = qobject_cast<QComboBox*>(FindVisible(name));
            if (!list || !list->isVisible() || !list->lineEdit()) return false;
            list->lineEdit()->setFocus();
            list->lineEdit()->selectAll();
            QTest::keyClick(list->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(list->lineEdit(), rest);
            return true;
        }
        if (command == "pick") {
            auto* list = qobject_cast<QComboBox*>(FindVisible(name));
            if (!list || !list->isVisible()) return false;
            const int index = rest.toInt();
            if (index < 0 || index >= list->count()) {
                why = "no item " + rest;
                return false;
            }
            list->setCurrentIndex(index);
            emit list->activated(index);
            return true;
        }
        if (command == "popup") {
            auto* list = qobject_cast<QComboBox*>(FindVisible(name));
            if (!list || !list->isVisible()) return false;
            list->showPopup();
            return true;
        }
        if (command == "items") {
            auto* list = qobject_cast<QComboBox*>(FindVisible(name));
            if (!list) return false;
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
            Say("items " + name + ": " + items.join('|'));
            return true;
        }
        if (command == "text") {
            auto* label = qobject_cast<QLabel*>(FindVisible(name));
            return label && label->text().contains(rest);
        }
        if (command == "drag") {
            QWidget* control = FindVisible(name);
            if (!control || !control->isVisible()) return false;
            // The control follows the mouse: each point is taken from the
            // screen position, wherever the control is by then.
            const QPoint from = control->rect().center();
            const QPoint to = control->mapToGlobal(from) + QPoint(rest.toInt(), 0);
            QTest::mousePress(control, Qt::LeftButton, {}, from);
            QTest::mouseMove(control, control->mapFromGlobal(to));
            QTest::mouseRelease(control, Qt::LeftButton, {}, control->mapFromGlobal(to));
            return true;
        }
        if (command == "dialog") {
            QFileDialog* dialog = VisibleFileDialog();
            if (!dialog) return false;
            Say("dialog caption: " + dialog->windowTitle());
            return true;
        }
        if (command == "choose") {
            QFileDialog* dialog = VisibleFileDialog();
            if (!dialog) return false;
            // Typed into the name field, as selectFile leaves a field that
            // has the focus alone.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name) {
                why = "no file name field";
                return false;
            }
            name->setText(argument);
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            return true;
        }
        if (command == "drop") {
            QWidget* main = FindWindow("FrmMainForm");
            if (!main || !main->isVisible()) return false;
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(argument)});
            const QPointF at(main->width() / 2.0, main->height() / 2.0);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(main, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(main, &drop);
            return true;
        }
        if (command == "rows") {
            QTreeView* list = SourceList();
            return list && list->model() && list->model()->rowCount() >= name.toInt();
        }
        if (command == "play") {
            QTreeView* list = SourceList();
            if (!list || !list->model() || list->model()->rowCount() <= name.toInt()) return false;
            const QRect cell = list->visualRect(list->model()->index(name.toInt(), 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            return true;
        }
        if (command == "file") return QFile::exists(argument);
        if (command == "remove") {
            if (!QFile::remove(argument)) why = "cannot remove " + argument;
            return why.isEmpty();
        }
        if (command == "shot") {
            QWidget* window = FindWindow(name);
            if (!window || !window->isVisible()) return false;
            QScreen* screen = window->screen();
            const QRect frame = window->frameGeometry();
            const QPixmap picture =
                screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            if (!picture.save(rest, "PNG")) why = "cannot write " + rest;
            return why.isEmpty();
        }
        if (command == "modal" || command == "dismiss") {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return false;
            if (command == "dismiss") {
                auto* dialog = qobject_cast<QDialog*>(modal);
                QMetaObject::invokeMethod(modal, dialog ? "reject" : "close", Qt::QueuedConnection);
                return true;
            }
            const QRect frame = modal->frameGeometry();
            const QPixmap picture =
                modal->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            if (!picture.save(argument, "PNG")) why = "cannot write " + argument;
            return why.isEmpty();
        }
        if (command == "pause") return clock_.elapsed() >= name.toInt();
        why = "unknown step";
        return false;
    }

    QStringList steps_;
    qsizetype next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace

class TDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
  public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare("orvdriver", Qt::CaseInsensitive) != 0) return nullptr;
        return new TDriver(qEnvironmentVariable("ORV_DRIVE"));
    }
};

#include "Driver.moc"
