// A model window on the desktop.
#include "views/qt/ModelWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/toolbox/Controls.h"

namespace qtview {
namespace {

// The platform's keys for closing a window, and Ctrl+W wherever it names
// others.
QList<QKeySequence> CloseKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    if (!keys.contains(ctrlW))
        keys.append(ctrlW);
    return keys;
}

bool Workable(const toolbox::ControlInfo& control) {
    return control.kind == kControlKindPopupButton || control.kind == kControlKindPushButton;
}

} // namespace

ModelWindow::ModelWindow(const toolbox::WindowInfo& info, ControlActions actions,
                         std::function<void(WindowRef)> closeBox)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      window_(info.window), actions_(std::move(actions)), closeBox_(std::move(closeBox)),
      content_(new QWidget(this)), escape_(new QAction(this)) {
    setObjectName(QString::fromStdString(info.name));
    setCentralWidget(content_);

    auto* close = new QAction(this);
    close->setShortcuts(CloseKeys());
    connect(close, &QAction::triggered, this, [this] { closeBox_(window_); });
    escape_->setShortcut(Qt::Key_Escape);
    connect(escape_, &QAction::triggered, this, [this] { closeBox_(window_); });
    auto* menu = new QAction(this);
    menu->setShortcut(Qt::Key_F10);
    connect(menu, &QAction::triggered, this, &ModelWindow::OpenMenuBar);
    addActions({close, escape_, menu});
}

void ModelWindow::Update(const toolbox::WindowInfo& info) {
    info_ = info;
    setWindowTitle(QString::fromStdString(info.title));

    std::set<ControlRef> current;
    const int width = info.bounds.right - info.bounds.left;
    for (const toolbox::ControlInfo& control : info.controls) {
        current.insert(control.control);
        ControlWidget*& widget = controls_[control.control];
        if (widget == nullptr)
            widget = MakeControlWidget(control, width, actions_, content_);
        if (widget != nullptr) {
            widget->Update(control);
            widget->show();
        }
    }
    for (auto it = controls_.begin(); it != controls_.end();) {
        if (current.count(it->first) == 0) {
            if (it->second != nullptr)
                it->second->deleteLater();
            it = controls_.erase(it);
        } else {
            ++it;
        }
    }
    // Esc closes only a window without controls to work, as a note does.
    escape_->setEnabled(std::none_of(info.controls.begin(), info.controls.end(), Workable));
    LayOut(info);

    // The menu bar, when the window has one, adds to the content's height.
    setFixedSize(sizeHint());
    if (!placed_) {
        move(info.bounds.left, info.bounds.top);
        placed_ = true;
    }
}

void ModelWindow::LayOut(const toolbox::WindowInfo& info) {
    const int width = info.bounds.right - info.bounds.left;
    const int height = info.bounds.bottom - info.bounds.top;
    struct Placed {
        const toolbox::ControlInfo* control;
        ControlWidget* widget;
        QRect rect;
        int moved; // how far what lies below it moves down
    };
    std::vector<const toolbox::ControlInfo*> order;
    for (const toolbox::ControlInfo& control : info.controls)
        order.push_back(&control);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->bounds.top < b->bounds.top; });

    // Push buttons at the right edge stay there: they grow to the left, and
    // move with the edge when the window widens.
    int rightmost = 0;
    for (const toolbox::ControlInfo& control : info.controls)
        rightmost = std::max<int>(rightmost, control.bounds.right);
    auto atRightEdge = [rightmost](const toolbox::ControlInfo* control) {
        return control->kind == kControlKindPushButton && control->bounds.right == rightmost;
    };

    std::vector<Placed> placed;
    QSize content(width, height);
    for (const toolbox::ControlInfo* control : order) {
        ControlWidget* widget = controls_[control->control];
        if (widget == nullptr)
            continue;
        int shift = 0;
        for (const Placed& above : placed) {
            if (above.control->bounds.bottom <= control->bounds.top)
                shift = std::max(shift, above.moved);
        }
        QRect rect = widget->geometry(); // at its bounds, where Update put it
        int needed = std::max(rect.width(), widget->NeededWidth());
        if (atRightEdge(control))
            rect.setLeft(rect.right() + 1 - needed);
        else
            rect.setWidth(needed);
        int grown = std::max(widget->NeededHeight(rect.width()) - rect.height(), 0);
        rect = QRect(rect.left(), rect.top() + shift, rect.width(), rect.height() + grown);
        placed.push_back({control, widget, rect, shift + grown});
        // The window grows as far as its controls reach past their bounds.
        int wider =
            atRightEdge(control) ? 0 : control->bounds.left + needed - control->bounds.right;
        content = content.expandedTo(QSize(width + wider, height + shift + grown));
    }
    const int widened = content.width() - width;
    for (Placed& control : placed) {
        if (atRightEdge(control.control))
            control.rect.translate(widened, 0);
        control.widget->setGeometry(control.rect);
    }
    content_->setFixedSize(content);
}

void ModelWindow::ShowMenus(const std::vector<toolbox::MenuInfo>& menus,
                            const ChooseMenuItem& choose) {
    FillMenuBar(menuBar(), menus, choose);
    setFixedSize(sizeHint());
}

void ModelWindow::OpenMenuBar() {
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (bar == nullptr)
        return;
    for (QAction* menu : bar->actions()) {
        if (menu->menu() != nullptr && menu->isEnabled()) {
            bar->setActiveAction(menu);
            return;
        }
    }
}

void ModelWindow::SetShown(bool shown) {
    if (shown == isVisible())
        return;
    if (!shown) {
        hide();
        return;
    }
    show();
    raise();
    activateWindow();
}

void ModelWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Once every control has taken the font or palette.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [this] { Update(info_); });
}

void ModelWindow::closeEvent(QCloseEvent* event) {
    // The program decides what its close box does: the model shows the
    // outcome, and the window follows it.
    event->ignore();
    closeBox_(window_);
}

} // namespace qtview
