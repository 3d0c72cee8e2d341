// Static texts, icons, popup buttons and push buttons.
#include "views/qt/ControlWidgets.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>

#include <algorithm>

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/FourCharCodes.h"
#include "views/qt/DriveMapWidget.h"
#include "views/qt/IconFile.h"

namespace qtview {
namespace {

// Converts the model's UTF-8 text for Qt without altering it; Literal builds on this for texts
// that go to widgets which read mnemonics.
QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A label's text with its ampersands shown rather than read as mnemonics.
QString Literal(const std::string& utf8) {
    // Doubling each ampersand makes "Save & Quit" become "Save && Quit", which a label or button
    // draws as one ampersand with no underlined key.
    return Text(utf8).replace('&', "&&");
}

QRect BoundsRect(const Rect& bounds) {
    // Rect holds edge coordinates, while QRect takes a width and a height, so left 10 and right
    // 110 give a width of 100.
    return QRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

// Buttons and popups keep at least the height the style draws them with,
// centred on the height the interface file gives them.
QRect AtLeastHint(const Rect& bounds, const QSize& hint) {
    QRect rect = BoundsRect(bounds);
    int height = std::max(rect.height(), hint.height());
    // The extra height is split above and below the given bounds. With top 20, a bounds height of
    // 20 and a hint of 26, the height becomes 26 and the top 20 + (20 - 26) / 2 = 17. When the
    // bounds are already taller than the hint, the rectangle is unchanged.
    return QRect(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height);
}

// "unknownDevice.icns" reads "Unknown device", "FireWireHD.icns" "Fire wire HD".
QString IconDescription(const std::string& path) {
    // completeBaseName drops the directory and only the last suffix.
    QString base = QFileInfo(Text(path)).completeBaseName();
    QString words;
    for (qsizetype i = 0; i < base.size(); ++i) {
        QChar c = base[i];
        // A word starts only at an uppercase letter that follows a lowercase one, so "FireWireHD"
        // breaks before W and before H, but not before D.
        bool wordStart = i > 0 && c.isUpper() && base[i - 1].isLower();
        if (wordStart)
            words += ' ';
        bool restOfWordLower = i + 1 < base.size() && base[i + 1].isLower();
        // The letter is lowercased only when a lowercase letter follows it, which keeps acronyms
        // such as "HD" intact while "Device" becomes "device".
        words += (wordStart && restOfWordLower) ? c.toLower() : c;
    }
    // Guards the capitalisation against an empty base name.
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}

class TextControl final : public ControlWidget {
  public:
    // Plain text makes text that looks like markup appear as typed. The centred flag comes from
    // MakeControlWidget's comparison of the margins.
    TextControl(bool centred, QWidget* parent) : ControlWidget(parent), label_(new QLabel(this)) {
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        (new QHBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
        // layout() is the zero-margin row just installed, so the label fills the control's bounds.
        layout()->addWidget(label_);
    }

    void Update(const toolbox::ControlInfo& info) override {
        setGeometry(BoundsRect(info.bounds));
        label_->setText(Text(info.text));
        label_->setEnabled(info.active);
    }

    // A larger font than the bounds were made for takes more lines.
    int NeededHeight(int width) const override { return label_->heightForWidth(width); }

  private:
    QLabel* label_;
};

// Draws the icon family file at the control's size, from the image that suits
// the screen's pixel density.
class IconControl final : public ControlWidget {
  public:
    using ControlWidget::ControlWidget;

    // Geometry follows every snapshot, but the file is read again only when the path changes.
    void Update(const toolbox::ControlInfo& info) override {
        setGeometry(BoundsRect(info.bounds));
        // A control with no icon gets the empty path.
        std::string path = info.iconPath.value_or("");
        if (path == path_)
            return;
        path_ = path;
        icon_ = IconFromFile(path);
        QString name = path.empty() ? QString("No") : IconDescription(path);
        // Avoids a doubled word: "GenericIcon.icns" reads "Generic icon" and is kept as it is,
        // while an empty path reads "No icon".
        setAccessibleName(name.endsWith("icon", Qt::CaseInsensitive) ? name : name + " icon");
        // paintEvent draws icon_, so the new icon needs a repaint.
        update();
    }

  protected:
    // A null icon, from an absent or unreadable file, paints nothing.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        icon_.paint(&painter, rect(), Qt::AlignCenter);
    }

  private:
    // If the first value were empty, it would match an absent icon, and the first Update would
    // return before setting the accessible name.
    std::string path_ = "\n"; // no path has been shown yet
    QIcon icon_;
};

// A closed popup opens on the keys that move through it, rather than choosing
// the neighbouring item behind the person's back; the wheel chooses nothing.
class PopupBox final : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With Shift, Control or other modifiers the key goes to QComboBox as usual; the
            // keypad modifier is allowed so that keypad arrows and Enter act like the main keys.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                showPopup();
                return;
            }
            break;
        default:
            break;
        }
        // All other keys, including type-ahead letters and Space, keep QComboBox's own handling.
        QComboBox::keyPressEvent(event);
    }
    // An ignored wheel event passes to the parent, so scrolling over a closed popup scrolls what
    // contains it.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// Separators in the popup's list as a menu draws them: a grey rule with room
// above and below, over what the list's own delegate draws.
class SeparatorRule final : public QAbstractItemDelegate {
  public:
    // items is the list's previous delegate, which still draws and measures every row.
    SeparatorRule(QAbstractItemDelegate* items, QObject* parent)
        : QAbstractItemDelegate(parent), items_(items) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The rule is drawn over the previous delegate's drawing, not instead of it.
        items_->paint(painter, option, index);
        if (!IsSeparator(index))
            return;
        int y = option.rect.center().y();
        // Saving and restoring keeps the Mid pen from carrying over to later rows.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.left() + 1, y, option.rect.right() - 1, y);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = items_->sizeHint(option, index);
        // Separator rows are 9 pixels high, giving the rule room above and below; other rows keep
        // their own height.
        return IsSeparator(index) ? QSize(size.width(), 9) : size;
    }

  private:
    static bool IsSeparator(const QModelIndex& index) {
        // Matches the role data that QComboBox::insertSeparator puts on its separator rows.
        return index.data(Qt::AccessibleDescriptionRole).toString() == "separator";
    }

    QAbstractItemDelegate* items_;
};

bool SameItems(const std::vector<toolbox::MenuItemInfo>& a,
               const std::vector<toolbox::MenuItemInfo>& b) {
    // The four-iterator std::equal reports lists of different lengths as different.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.text == y.text && x.separator == y.separator && x.enabled == y.enabled &&
               x.iconPath == y.iconPath;
    });
}

class PopupControl final : public ControlWidget {
  public:
    PopupControl(const toolbox::ControlInfo& info, const ControlActions& actions, QWidget* parent)
        : ControlWidget(parent), box_(new PopupBox(this)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        QString name = Text(info.title);
        // A titled popup gets a label whose buddy is the box, so the label's mnemonic focuses the
        // box.
        if (!info.title.empty()) {
            auto* label = new QLabel(Literal(info.title), this);
            label->setBuddy(box_);
            row->addWidget(label);
            // "Format:" gives the accessible name "Format".
            if (name.endsWith(':'))
                name.chop(1);
        }
        row->addWidget(box_, 1);
        box_->setAccessibleName(name.isEmpty() ? QString("Popup menu") : name);
        box_->setIconSize(QSize(16, 16));
        // Parenting the new delegate to box_ ties its lifetime to the box.
        box_->setItemDelegate(new SeparatorRule(box_->itemDelegate(), box_));
        ControlRef control = info.control;
        QObject::connect(box_, &QComboBox::activated, this, [actions, control](int index) {
            // activated is emitted only for a person's choice. Combo rows are 0-based and menu
            // items 1-based, so row 0 is item 1; separators occupy rows too, so the numbers stay
            // in step with the menu.
            actions.choose(control, static_cast<MenuItemIndex>(index + 1));
        });
    }

    void Update(const toolbox::ControlInfo& info) override {
        QSignalBlocker quiet(box_);
        // The list is rebuilt only when its items differ, so snapshots that only change the value
        // or the enabled state leave the rows and their icons alone.
        if (!SameItems(items_, info.menu.items)) {
            items_ = info.menu.items;
            box_->clear();
            for (const toolbox::MenuItemInfo& item : items_) {
                if (item.separator) {
                    // Inserting at count() appends the separator as one row, keeping exactly one
                    // row per menu item.
                    box_->insertSeparator(box_->count());
                    continue;
                }
                QIcon icon = item.iconPath ? IconFromFile(*item.iconPath) : QIcon();
                box_->addItem(icon, Text(item.text));
                if (!item.enabled) {
                    // Disabling the row keeps it visible but not selectable.
                    auto* model = static_cast<QStandardItemModel*>(box_->model());
                    model->item(box_->count() - 1)->setEnabled(false);
                }
            }
        }
        // The value is 1-based. With five rows, 3 selects row 2, while 0 or 6 selects nothing.
        box_->setCurrentIndex(info.value >= 1 && info.value <= box_->count() ? info.value - 1 : -1);
        box_->setEnabled(info.active);
        // The size hint is read after the refill, so it covers the label and the widest current
        // item.
        setGeometry(AtLeastHint(info.bounds, sizeHint()));
    }

    // Its label and its widest item whole.
    int NeededWidth() const override { return sizeHint().width(); }

  private:
    PopupBox* box_;
    std::vector<toolbox::MenuItemInfo> items_;
};

// Return and Enter press the focused button, as Space does.
class PushBox final : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
            animateClick();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

class PushControl final : public ControlWidget {
  public:
    PushControl(const toolbox::ControlInfo& info, const ControlActions& actions, QWidget* parent)
        : ControlWidget(parent), button_(new PushBox(this)) {
        (new QHBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
        layout()->addWidget(button_);
        // An auto-default button in a dialog takes Return when it has focus; here Return is
        // handled by PushBox instead.
        button_->setAutoDefault(false);
        ControlRef control = info.control;
        QObject::connect(button_, &QPushButton::clicked, this,
                         [actions, control] { actions.click(control); });
    }

    void Update(const toolbox::ControlInfo& info) override {
        setGeometry(AtLeastHint(info.bounds, sizeHint()));
        button_->setText(Literal(info.title));
        // The accessible name gets the title without the doubled ampersands.
        button_->setAccessibleName(Text(info.title));
        button_->setEnabled(info.active);
    }

    int NeededWidth() const override { return sizeHint().width(); }

  private:
    PushBox* button_;
};

QString ControlName(const ControlID& id) {
    // The code text is one byte per character, hence the Latin-1 conversion.
    return QString::fromLatin1(toolbox::CodeText(id.signature)) + QString::number(id.id);
}

} // namespace

ControlWidget* MakeControlWidget(const toolbox::ControlInfo& info, int contentWidth,
                                 const ControlActions& actions, QWidget* parent) {
    ControlWidget* widget = nullptr;
    switch (info.kind) {
    case kControlKindStaticText:
        // A text counts as centred when its left and right margins match: with a content width of
        // 400, bounds from 20 to 380 leave 20 on each side.
        widget = new TextControl(info.bounds.left == contentWidth - info.bounds.right, parent);
        break;
    case kControlKindIcon:
        widget = new IconControl(parent);
        break;
    case kControlKindPopupButton:
        widget = new PopupControl(info, actions, parent);
        break;
    case kControlKindPushButton:
        widget = new PushControl(info, actions, parent);
        break;
    case kControlKindDriveMap:
        widget = MakeDriveMapWidget(parent);
        break;
    default:
        // Kinds with no widget return before any name is set.
        return nullptr;
    }
    widget->setObjectName(ControlName(info.id));
    return widget;
}

} // namespace qtview
