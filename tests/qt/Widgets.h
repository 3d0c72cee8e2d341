// Finding the desktop view's widgets by the names it gives them: a window by
// its name in the interface file, a control by its signature and number.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace qttest {

inline QMainWindow* FindWindow(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            return qobject_cast<QMainWindow*>(widget);
    }
    return nullptr;
}

inline bool Shown(const QString& window) {
    QWidget* found = FindWindow(window);
    return found != nullptr && found->isVisible();
}

inline QWidget* Control(QWidget* window, const QString& name) {
    return window != nullptr ? window->findChild<QWidget*>(name) : nullptr;
}

inline QComboBox* Popup(QWidget* window, const QString& name = "popb1") {
    QWidget* control = Control(window, name);
    return control != nullptr ? control->findChild<QComboBox*>() : nullptr;
}

inline QPushButton* PushButton(QWidget* window, const QString& name = "push1") {
    QWidget* control = Control(window, name);
    return control != nullptr ? control->findChild<QPushButton*>() : nullptr;
}

inline QString Text(QWidget* window, const QString& name) {
    QWidget* control = Control(window, name);
    QLabel* label = control != nullptr ? control->findChild<QLabel*>() : nullptr;
    return label != nullptr ? label->text() : QString("<no %1>").arg(name);
}

inline QMessageBox* ShownAlert() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

// The menu-bar item whose text starts with prefix.
inline QAction* MenuAction(QWidget* window, const QString& prefix) {
    QMenuBar* bar = window != nullptr ? window->findChild<QMenuBar*>() : nullptr;
    if (bar == nullptr)
        return nullptr;
    for (QAction* menu : bar->actions()) {
        if (menu->menu() == nullptr)
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text().startsWith(prefix))
                return item;
        }
    }
    return nullptr;
}

inline bool IsSeparator(const QComboBox* popup, int index) {
    return popup->itemData(index, Qt::AccessibleDescriptionRole).toString() == "separator";
}

// Where the window cuts off something of its content: a control outside the
// window's content or over another control, a label, button or popup
// smaller than its text, a legend or table smaller than what it lists.
// Each is named by its control ("stxt1") and part; empty when nothing is.
inline QStringList ClippedParts(QMainWindow* window) {
    QStringList clipped;
    QWidget* content = window->centralWidget();
    QList<QWidget*> controls;
    for (QWidget* control : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisible())
            controls << control;
    }
    for (QWidget* control : controls) {
        QString name = control->objectName();
        if (!content->rect().contains(control->geometry()))
            clipped << name + " outside the window";
        for (QWidget* other : controls) {
            if (other != control && other->objectName() > name &&
                control->geometry().intersects(other->geometry()))
                clipped << name + " over " + other->objectName();
        }
        for (QWidget* part : control->findChildren<QWidget*>()) {
            if (!part->isVisible())
                continue;
            QString what = name + "/" +
                           (part->objectName().isEmpty() ? QString(part->metaObject()->className())
                                                         : part->objectName());
            QSize needed = part->sizeHint();
            if (auto* label = qobject_cast<QLabel*>(part)) {
                if (label->wordWrap())
                    needed = QSize(0, label->heightForWidth(label->width()));
            } else if (auto* table = qobject_cast<QTableWidget*>(part)) {
                if (table->horizontalHeader()->length() > table->viewport()->width() ||
                    table->verticalHeader()->length() > table->viewport()->height())
                    clipped << what;
                continue;
            } else if (part->hasHeightForWidth()) {
                needed = QSize(0, part->heightForWidth(part->width()));
            } else if (!qobject_cast<QPushButton*>(part) && !qobject_cast<QComboBox*>(part)) {
                continue;
            }
            if (needed.width() > part->width() || needed.height() > part->height())
                clipped << what;
        }
    }
    return clipped;
}

} // namespace qttest
