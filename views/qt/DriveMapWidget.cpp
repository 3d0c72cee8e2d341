// The drive map control: bars, legend, table and outcome.
#include "views/qt/DriveMapWidget.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "views/DriveMapDrawing.h"

namespace qtview {
namespace {

using toolbox::DriveMapCaptions;
using toolbox::DriveMapInfo;
using toolbox::ExtentInfo;
using toolbox::ExtentRole;

// Converts the model's UTF-8 captions for Qt without altering them.
QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Mid tones that stand out on a light window and on a dark one alike; free
// space takes the palette's own field colour, as an empty field does.
QColor Fill(ExtentRole role, const QPalette& palette) {
    switch (role) {
    case ExtentRole::map:
        return QColor(142, 107, 191);
    case ExtentRole::volume:
        return QColor(52, 110, 200);
    case ExtentRole::other:
        return QColor(24, 130, 122);
    case ExtentRole::free:
        return palette.color(QPalette::Base);
    case ExtentRole::beyondMap:
        return QColor(232, 163, 61);
    case ExtentRole::newVolume:
        return QColor(76, 175, 80);
    }
    // Reached only by a value outside the listed roles, which is drawn as free space would be.
    return palette.color(QPalette::Base);
}

// An extent's area: its fill, dotted for free space and hatched for the
// capacity the map does not reach, so that no two roles differ by hue alone.
void PaintArea(QPainter& painter, const QRect& rect, ExtentRole role, const QPalette& palette) {
    painter.fillRect(rect, Fill(role, palette));
    if (role == ExtentRole::free) {
        QColor dots = palette.color(QPalette::Text);
        // Text colour at alpha 140 of 255, so the dots follow the palette's contrast in both light
        // and dark themes.
        dots.setAlpha(140);
        painter.fillRect(rect, QBrush(dots, Qt::Dense6Pattern));
    }
    if (role == ExtentRole::beyondMap)
        painter.fillRect(rect, QBrush(QColor(150, 90, 20), Qt::BDiagPattern));
}

// Black or white, whichever reads better on the fill.
QColor TextOn(const QColor& fill) {
    // Uses the Rec. 601 luma weights. The volume blue (52, 110, 200) gives about 0.40, so its text
    // is white; the orange (232, 163, 61) gives about 0.67, so its text is black.
    double luma = (0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue()) / 255;
    return luma > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor EdgeColour(const QPalette& palette) {
    QColor edge = palette.color(QPalette::WindowText);
    edge.setAlpha(120);
    return edge;
}

QIcon Swatch(ExtentRole role, const QPalette& palette, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintArea(painter, QRect(0, 0, size, size), role, palette);
    painter.setPen(EdgeColour(palette));
    // The outline is drawn one pixel short, so its right and bottom lines fall inside the pixmap.
    painter.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

QString RoleName(ExtentRole role, const DriveMapCaptions& captions) {
    return Text(drivemap::RoleCaption(role, captions));
}

QString PieceName(const ExtentInfo& extent, const DriveMapCaptions& captions) {
    return Text(drivemap::ExtentName(extent, captions));
}

// The drive to scale: one piece for each extent, the blocks no extent covers
// left open.
class DriveBar final : public QWidget {
  public:
    explicit DriveBar(QWidget* parent) : QWidget(parent) {
        // The bar takes any width it is given, but its height stays fixed at BarHeight.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void Show(const std::vector<ExtentInfo>& extents, UInt64 driveBlocks,
              const DriveMapCaptions& captions, const QString& caption) {
        extents_ = extents;
        driveBlocks_ = driveBlocks;
        captions_ = captions;
        // A screen reader hears the bar's caption and its extents in order.
        QStringList pieces;
        for (const ExtentInfo& extent : extents_) {
            QString role = RoleName(extent.role, captions);
            QString name = PieceName(extent, captions);
            // The role is said once when the piece's name is the same as the role's caption.
            // Otherwise both are said, as in "Volume Data, 10 GB".
            pieces << (name == role ? role : role + " " + name) + ", " + Text(extent.size);
        }
        setAccessibleName(caption);
        setAccessibleDescription(pieces.join("; "));
        // The height depends on the font, so the layout is asked to measure again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override { return {320, BarHeight()}; }
    QSize minimumSizeHint() const override { return {160, BarHeight()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Shrinking by one pixel keeps the closing outline inside the widget.
        QRect bar = rect().adjusted(0, 0, -1, -1);
        QColor edge = EdgeColour(palette());
        int minimum = fontMetrics().averageCharWidth();
        for (const drivemap::BarPiece& piece :
             drivemap::LayOutBar(extents_, driveBlocks_, bar.width(), minimum)) {
            // Piece positions are offsets from the bar's left edge.
            QRect area(bar.left() + piece.begin, bar.top(), piece.end - piece.begin, bar.height());
            // Blocks that no extent covers get no fill, divider or label; the final outline still
            // encloses them.
            if (piece.extent == nullptr)
                continue;
            PaintArea(painter, area, piece.extent->role, palette());
            painter.setPen(edge);
            // Each piece ends with a divider line on its right edge.
            painter.drawLine(area.topRight(), area.bottomRight());
            QRect inside = area.adjusted(4, 0, -4, 0);
            QString name = PieceName(*piece.extent, captions_);
            // A piece is labelled only if its first three characters and an ellipsis fit inside
            // its 4-pixel padding; a narrower piece goes unlabelled.
            if (inside.width() >= fontMetrics().horizontalAdvance(name.left(3) + "…")) {
                QColor fill = Fill(piece.extent->role, palette());
                // Free space is filled with the Base colour, so its label takes the matching Text
                // colour rather than TextOn's choice.
                painter.setPen(piece.extent->role == ExtentRole::free
                                   ? palette().color(QPalette::Text)
                                   : TextOn(fill));
                painter.drawText(inside, Qt::AlignVCenter | Qt::AlignLeft,
                                 fontMetrics().elidedText(name, Qt::ElideRight, inside.width()));
            }
        }
        painter.setPen(edge);
        painter.drawRect(bar);
    }

  private:
    // The bar is two text lines high.
    int BarHeight() const { return fontMetrics().height() * 2; }

    std::vector<ExtentInfo> extents_;
    UInt64 driveBlocks_ = 0;
    DriveMapCaptions captions_;
};

// The roles' colours with their captions, in lines as wide as there is room.
class Legend final : public QWidget {
  public:
    explicit Legend(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width lets the layout ask how tall the wrapped lines need to be at a given
        // width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void Show(std::vector<std::pair<ExtentRole, QString>> items) {
        items_ = std::move(items);
        QStringList names;
        for (const auto& item : items_)
            names << item.second;
        setAccessibleName(names.join(", "));
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return static_cast<int>(Places(width).back().y() + 1) * RowHeight();
    }
    QSize sizeHint() const override {
        int width = 0;
        for (size_t i = 0; i < items_.size(); ++i)
            width += ItemWidth(i) + (i > 0 ? Gap() : 0);
        return {width, RowHeight()};
    }
    QSize minimumSizeHint() const override {
        int width = 0;
        for (size_t i = 0; i < items_.size(); ++i)
            width = std::max(width, ItemWidth(i));
        return {width, RowHeight()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        std::vector<QPoint> places = Places(width());
        // The swatch is a square two pixels shorter than the font height, centred vertically in
        // its row.
        int box = fontMetrics().height() - 2;
        for (size_t i = 0; i < items_.size(); ++i) {
            int left = places[i].x();
            int top = places[i].y() * RowHeight();
            QRect swatch(left, top + (RowHeight() - box) / 2, box, box);
            PaintArea(painter, swatch, items_[i].first, palette());
            painter.setPen(EdgeColour(palette()));
            painter.drawRect(swatch.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::WindowText));
            // The caption starts after the swatch and the spacing.
            painter.drawText(QRect(left + box + Spacing(), top, ItemWidth(i), RowHeight()),
                             Qt::AlignVCenter | Qt::AlignLeft, items_[i].second);
        }
    }

  private:
    int RowHeight() const { return fontMetrics().height() + 4; }
    int Spacing() const { return fontMetrics().averageCharWidth(); }
    int Gap() const { return 3 * fontMetrics().averageCharWidth(); }
    int ItemWidth(size_t i) const {
        return fontMetrics().height() - 2 + Spacing() +
               fontMetrics().horizontalAdvance(items_[i].second);
    }
    // Each item's column and line (as y), items wrapping to a new line where
    // the width runs out; one place past the last item ends the list.
    std::vector<QPoint> Places(int width) const {
        std::vector<QPoint> places;
        int x = 0, line = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (x > 0 && x + ItemWidth(i) > width) {
                x = 0;
                ++line;
            }
            places.emplace_back(x, line);
            x += ItemWidth(i) + Gap();
        }
        // The extra place marks the end, so heightForWidth can read the line count from back().
        places.emplace_back(0, line);
        return places;
    }

    std::vector<std::pair<ExtentRole, QString>> items_;
};

QTableWidgetItem* Cell(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    // Cells can be selected but not edited; numbers are aligned right.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

class DriveMapControl final : public ControlWidget {
  public:
    explicit DriveMapControl(QWidget* parent)
        : ControlWidget(parent), now_(new DriveBar(this)), after_(new DriveBar(this)),
          nowCaption_(new QLabel(this)), afterCaption_(new QLabel(this)), legend_(new Legend(this)),
          table_(new QTableWidget(this)), outcome_(new QLabel(this)), detail_(new QLabel(this)) {
        now_->setObjectName("now");
        after_->setObjectName("after");
        legend_->setObjectName("legend");
        table_->setObjectName("table");
        outcome_->setObjectName("outcome");
        detail_->setObjectName("detail");

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The grid keeps both captions in column 0 and gives both bars the stretching column 1, so
        // the two bars line up at the same width.
        auto* bars = new QGridLayout;
        bars->addWidget(nowCaption_, 0, 0);
        bars->addWidget(now_, 0, 1);
        bars->addWidget(afterCaption_, 1, 0);
        bars->addWidget(after_, 1, 1);
        bars->setColumnStretch(1, 1);
        layout->addLayout(bars);
        layout->addWidget(legend_);
        layout->addWidget(table_);
        layout->addWidget(outcome_);
        layout->addWidget(detail_);
        // The stretch keeps the parts packed at the top when the bounds are taller than they need.
        layout->addStretch(1);

        for (QLabel* label : {outcome_, detail_}) {
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            // The outcome and detail can be selected with the mouse to copy them.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        // Six columns, one for each header label that FillTable sets.
        table_->setColumnCount(6);
        table_->verticalHeader()->hide();
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // FillTable sizes the table to its cells, so scroll bars would be of no use.
        table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Tab moves focus out of the table instead of from cell to cell.
        table_->setTabKeyNavigation(false);
        table_->setWordWrap(false);
        // All parts stay hidden until a snapshot brings a drive map.
        ShowParts(false);
    }

    void Update(const toolbox::ControlInfo& info) override {
        const Rect& bounds = info.bounds;
        // The bounds are used as given; the needed height and width are reported through
        // NeededHeight and NeededWidth.
        setGeometry(bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
        // The table's size follows the font, the swatches the palette.
        if (info.driveMap == shown_ && font() == filledFont_ && palette() == filledPalette_)
            return;
        shown_ = info.driveMap;
        filledFont_ = font();
        // The font and palette are recorded with the map, so that a change to either fills the
        // parts again even when the map is unchanged.
        filledPalette_ = palette();
        ShowParts(shown_.has_value());
        if (shown_)
            Fill(*shown_);
    }

    int NeededHeight(int width) const override {
        // totalHeightForWidth includes the legend's wrapped height at that width.
        return shown_ ? layout()->totalHeightForWidth(width) : 0;
    }
    int NeededWidth() const override {
        if (!shown_)
            return 0;
        // The widest of the whole table, the legend's widest item, and the caption beside the
        // smallest bar.
        return std::max({tableWidth_, legend_->minimumSizeHint().width(),
                         nowCaption_->sizeHint().width() + now_->minimumSizeHint().width()});
    }

  private:
    void ShowParts(bool shown) {
        for (QWidget* part : std::initializer_list<QWidget*>{
                 now_, nowCaption_, legend_, table_, outcome_, detail_, after_, afterCaption_})
            part->setVisible(shown);
    }

    void Fill(const DriveMapInfo& map) {
        const DriveMapCaptions& captions = map.captions;
        nowCaption_->setText(Text(captions.now));
        now_->Show(map.extents, map.driveBlocks, captions, Text(captions.now));
        bool changes = !map.result.empty();
        // With no resulting extents there is nothing to compare, so the second bar and its caption
        // are hidden.
        afterCaption_->setVisible(changes);
        after_->setVisible(changes);
        afterCaption_->setText(Text(captions.after));
        after_->Show(map.result, map.driveBlocks, captions, Text(captions.after));

        std::vector<std::pair<ExtentRole, QString>> legend;
        // The legend lists the roles found in both the current extents and the result.
        for (ExtentRole role : drivemap::RolesOf({&map.extents, &map.result}))
            legend.emplace_back(role, RoleName(role, captions));
        // A map area that could not be read leaves nothing to draw or list.
        bool drawn = !legend.empty();
        for (QWidget* part : {static_cast<QWidget*>(now_), static_cast<QWidget*>(nowCaption_),
                              static_cast<QWidget*>(legend_)})
            part->setVisible(drawn);
        legend_->Show(std::move(legend));

        FillTable(map);
        outcome_->setText(Text(map.outcome));
        detail_->setText(Text(map.detail.value_or("")));
        detail_->setVisible(map.detail.has_value());
        updateGeometry();
    }

    void FillTable(const DriveMapInfo& map) {
        const DriveMapCaptions& captions = map.captions;
        // clearContents deletes the old cells but keeps the column count; the header labels and
        // row count are set again below.
        table_->clearContents();
        table_->setHorizontalHeaderLabels({Text(captions.number), Text(captions.name),
                                           Text(captions.type), Text(captions.start),
                                           Text(captions.end), Text(captions.size)});
        table_->setAccessibleName(Text(captions.now));
        table_->setRowCount(static_cast<int>(map.extents.size()));
        // The table's swatches are four pixels shorter than the font height.
        int swatch = fontMetrics().height() - 4;
        table_->setIconSize(QSize(swatch, swatch));
        for (int row = 0; row < table_->rowCount(); ++row) {
            const ExtentInfo& extent = map.extents[row];
            QTableWidgetItem* name = Cell(PieceName(extent, captions));
            name->setIcon(Swatch(extent.role, palette(), swatch));
            table_->setItem(row, 0,
                            Cell(extent.number > 0 ? QString::number(extent.number) : "", true));
            table_->setItem(row, 1, name);
            table_->setItem(row, 2, Cell(Text(extent.type)));
            table_->setItem(row, 3, Cell(QString::number(extent.start), true));
            // The end block is inclusive: start 100 with 50 blocks ends at 149.
            table_->setItem(row, 4, Cell(QString::number(extent.start + extent.blocks - 1), true));
            table_->setItem(row, 5, Cell(Text(extent.size), true));
        }
        // With no extents the table is hidden, together with its header.
        table_->setVisible(table_->rowCount() > 0);

        // Every row and column shown whole: the table is as big as its cells.
        QHeaderView* header = table_->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Every column fits its content, and the name column takes any width left over.
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        table_->resizeRowsToContents();
        // The frame counts on both sides.
        int frame = 2 * table_->frameWidth();
        tableWidth_ = frame;
        for (int column = 0; column < table_->columnCount(); ++column)
            tableWidth_ +=
                std::max(header->sectionSizeHint(column),
                         static_cast<QAbstractItemView*>(table_)->sizeHintForColumn(column));
        int height = frame + header->sizeHint().height();
        for (int row = 0; row < table_->rowCount(); ++row)
            height += table_->rowHeight(row);
        // A fixed height of header, rows and frame shows every row, with no scrolling.
        table_->setFixedHeight(height);
        table_->setMinimumWidth(tableWidth_);
    }

    DriveBar* now_;
    DriveBar* after_;
    QLabel* nowCaption_;
    QLabel* afterCaption_;
    Legend* legend_;
    QTableWidget* table_;
    QLabel* outcome_;
    QLabel* detail_;
    // The last map filled, compared with each snapshot so unchanged maps are not filled again.
    std::optional<DriveMapInfo> shown_;
    QFont filledFont_;
    QPalette filledPalette_;
    // Set by FillTable and read by NeededWidth.
    int tableWidth_ = 0;
};

} // namespace

ControlWidget* MakeDriveMapWidget(QWidget* parent) {
    return new DriveMapControl(parent);
}

} // namespace qtview
