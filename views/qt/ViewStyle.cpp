/*
 * Answers the menu bar's request for the horizontal and vertical toolbar extension icons with a
 * chevron drawn on a pixmap in the palette's button text colour. Every other standard icon goes to
 * the proxied desktop style.
 */
#include "views/qt/ViewStyle.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

namespace qtview {
namespace {

// "»" in the text colour, pointing right or down.
QIcon ChevronIcon(const QPalette& palette, bool down) {
    constexpr int kSize = 16;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::ButtonText), 1.5));
    if (down) {
        // Translating by the width and then rotating by 90 degrees maps a drawn point (x, y) to
        // (16 - y, x), so the right-pointing tip at (7.5, 8) lands at (8, 7.5) and points down.
        painter.translate(kSize, 0);
        painter.rotate(90);
    }
    // Two open arrowheads, at x 4 and 9, each run 3.5 pixels right and back between y 4 and 12 on
    // the 16-pixel square.
    for (int x : {4, 9}) {
        const QPointF points[] = {{x + 0.0, 4.0}, {x + 3.5, 8.0}, {x + 0.0, 12.0}};
        painter.drawPolyline(points, 3);
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon ViewStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                              const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        // The palette comes from the option when there is one, else from the widget, else from the
        // style's standard palette.
        const QPalette& palette = option != nullptr   ? option->palette
                                  : widget != nullptr ? widget->palette()
                                                      : QProxyStyle::standardPalette();
        return ChevronIcon(palette, icon == SP_ToolBarVerticalExtensionButton);
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace qtview
